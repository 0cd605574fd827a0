// A partition set held in memory for file-system tests and fuzzing: sparse sectors
// (unwritten ones read as zeros) in pages shared between copies until written, a log
// of the sectors written, and a cut-off after which writes fail as a power loss would.
#pragma once

#include <array>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <memory>
#include <set>
#include <utility>
#include <vector>

#include "iop/pfs/pfs_volume.h"

struct PfsMemoryDisk {
  static constexpr uint32_t kPageSectors = 16;  // storage is allocated 8 KiB at a time
  using Page = std::shared_ptr<std::vector<uint8_t>>;
  std::vector<uint32_t> sizes;
  std::vector<std::vector<Page>> pages;  // per part; a missing page reads as zeros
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
    const Page& page = pages[part][sector / kPageSectors];
    if (page) std::memcpy(bytes.data(), page->data() + (sector % kPageSectors) * 512, 512);
    return bytes;
  }
  uint8_t* Writable(uint32_t part, uint32_t sector) {
    Page& page = pages[part][sector / kPageSectors];
    if (!page)
      page = std::make_shared<std::vector<uint8_t>>(kPageSectors * 512, 0);
    else if (page.use_count() > 1)
      page = std::make_shared<std::vector<uint8_t>>(*page);  // a copy's page is its own once written
    return page->data() + (sector % kPageSectors) * 512;
  }
  // Whether two disks hold the same bytes.
  bool SameBytes(const PfsMemoryDisk& other) const {
    if (sizes != other.sizes) return false;
    for (size_t p = 0; p < sizes.size(); ++p)
      for (uint32_t s = 0; s < sizes[p]; s += kPageSectors) {
        const Page& a = pages[p][s / kPageSectors];
        const Page& b = other.pages[p][s / kPageSectors];
        if (a == b) continue;
        const std::vector<uint8_t> zeros(kPageSectors * 512, 0);
        if ((a ? *a : zeros) != (b ? *b : zeros)) return false;
      }
    return true;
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
