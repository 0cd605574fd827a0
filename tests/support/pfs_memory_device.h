// A partition set held in memory for file-system tests, fuzzing and benchmarks: sparse
// sectors (unwritten ones read as zeros), a log of the sectors written, and a cut-off
// after which writes fail as a power loss would.
#pragma once

#include <array>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <map>
#include <set>
#include <utility>
#include <vector>

#include "iop/pfs/pfs_volume.h"

struct PfsMemoryDisk {
  std::vector<uint32_t> sizes;
  std::map<std::pair<uint32_t, uint32_t>, std::array<uint8_t, 512>> sectors;
  std::set<std::pair<uint32_t, uint32_t>> written;
  uint64_t writes = 0;
  uint64_t failAfter = UINT64_MAX;  // transfers written before the power goes

  explicit PfsMemoryDisk(std::initializer_list<uint32_t> partSectors) : sizes(partSectors) {}

  PfsBlockDevice Device() {
    PfsBlockDevice device;
    device.context = this;
    device.transfer = &Transfer;
    device.parts = static_cast<uint32_t>(sizes.size());
    for (size_t i = 0; i < sizes.size(); ++i) device.partSectors[i] = sizes[i];
    return device;
  }
  std::array<uint8_t, 512> Sector(uint32_t part, uint32_t sector) const {
    auto found = sectors.find({part, sector});
    std::array<uint8_t, 512> zeros{};
    return found == sectors.end() ? zeros : found->second;
  }
  void Poke(uint32_t part, uint32_t sector, uint32_t offset, std::initializer_list<uint8_t> bytes) {
    std::array<uint8_t, 512> data = Sector(part, sector);
    for (uint8_t byte : bytes) data[offset++] = byte;
    sectors[{part, sector}] = data;
  }

  static int Transfer(void* context, uint32_t part, uint32_t sector, uint32_t count, void* buffer, bool write) {
    auto* disk = static_cast<PfsMemoryDisk*>(context);
    if (part >= disk->sizes.size() || static_cast<uint64_t>(sector) + count > disk->sizes[part]) return -5;
    auto* bytes = static_cast<uint8_t*>(buffer);
    if (write && disk->writes >= disk->failAfter) return -5;
    if (write) ++disk->writes;
    for (uint32_t i = 0; i < count; ++i) {
      const std::pair<uint32_t, uint32_t> key{part, sector + i};
      if (write) {
        std::memcpy(disk->sectors[key].data(), bytes + 512 * i, 512);
        disk->written.insert(key);
      } else {
        auto found = disk->sectors.find(key);
        if (found == disk->sectors.end())
          std::memset(bytes + 512 * i, 0, 512);
        else
          std::memcpy(bytes + 512 * i, found->second.data(), 512);
      }
    }
    return 0;
  }
};
