// A partition set held in memory for file-system tests, fuzzing and benchmarks: sparse
// sectors (unwritten ones read as zeros), a log of the sectors written, and a cut-off
// after which writes fail as a power loss would.
#pragma once

#include <array>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <set>
#include <utility>
#include <vector>

#include "iop/pfs/pfs_volume.h"

struct PfsMemoryDisk {
  static constexpr uint32_t kPageSectors = 128;  // storage is allocated 64 KiB at a time
  std::vector<uint32_t> sizes;
  std::vector<std::vector<std::vector<uint8_t>>> pages;  // per part; an empty page reads as zeros
  std::set<std::pair<uint32_t, uint32_t>> written;
  uint64_t writes = 0;
  uint64_t failAfter = UINT64_MAX;  // transfers written before the power goes

  explicit PfsMemoryDisk(std::initializer_list<uint32_t> partSectors) : sizes(partSectors) { Resize(); }
  void AddPart(uint32_t sectors) {
    sizes.push_back(sectors);
    Resize();
  }

  PfsBlockDevice Device() {
    PfsBlockDevice device;
    device.context = this;
    device.transfer = &Transfer;
    device.parts = static_cast<uint32_t>(sizes.size());
    for (size_t i = 0; i < sizes.size(); ++i) device.partSectors[i] = sizes[i];
    return device;
  }
  std::array<uint8_t, 512> Sector(uint32_t part, uint32_t sector) const {
    std::array<uint8_t, 512> bytes{};
    const std::vector<uint8_t>& page = pages[part][sector / kPageSectors];
    if (!page.empty()) std::memcpy(bytes.data(), page.data() + (sector % kPageSectors) * 512, 512);
    return bytes;
  }
  uint8_t* Writable(uint32_t part, uint32_t sector) {
    std::vector<uint8_t>& page = pages[part][sector / kPageSectors];
    if (page.empty()) page.assign(kPageSectors * 512, 0);
    return page.data() + (sector % kPageSectors) * 512;
  }
  void Poke(uint32_t part, uint32_t sector, uint32_t offset, std::initializer_list<uint8_t> bytes) {
    uint8_t* data = Writable(part, sector);
    for (uint8_t byte : bytes) data[offset++] = byte;
  }

  static int Transfer(void* context, uint32_t part, uint32_t sector, uint32_t count, void* buffer, bool write) {
    auto* disk = static_cast<PfsMemoryDisk*>(context);
    if (part >= disk->sizes.size() || static_cast<uint64_t>(sector) + count > disk->sizes[part]) return -5;
    auto* bytes = static_cast<uint8_t*>(buffer);
    if (write && disk->writes >= disk->failAfter) return -5;
    if (write) ++disk->writes;
    for (uint32_t i = 0; i < count; ++i) {
      if (write) {
        std::memcpy(disk->Writable(part, sector + i), bytes + 512 * i, 512);
        disk->written.insert({part, sector + i});
      } else {
        const std::array<uint8_t, 512> data = disk->Sector(part, sector + i);
        std::memcpy(bytes + 512 * i, data.data(), 512);
      }
    }
    return 0;
  }

 private:
  void Resize() {
    pages.resize(sizes.size());
    for (size_t p = 0; p < sizes.size(); ++p) pages[p].resize((sizes[p] + kPageSectors - 1) / kPageSectors);
  }
};
