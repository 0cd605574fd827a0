/*
 * Sizes a split partition and hands it to the driver as a list of equal parts, or estimates what
 * would fit by walking the hdd0: listing. The estimate gathers free stretches, counts the aligned
 * blocks in them and tries size names from large to small; it changes nothing on the disk.
 */
#include "console/tools/hdd_large_partition.h"

#include <vector>

#include "iop/apadisk/apa_driver.h"
#include "iop/apadisk/apa_gaps.h"
#include "iop/apadisk/apa_header.h"
#include "iop/apadisk/apa_partition_set.h"
#include "iop/platform/iomanx.h"

namespace {

struct Stretch {
  uint64_t start, end;  // sectors, end excluded
};

// Free partitions, space outside the chain and the space after the last partition.
std::vector<Stretch> FreeStretches(uint32_t totalSectors) {
  std::vector<Stretch> free;
  const int fd = iomanX_dopen("hdd0:");
  if (fd < 0) return free;
  iox_dirent_t entry;
  uint64_t end = 0;
  while (iomanX_dread(fd, &entry) > 0) {
    const uint64_t start = entry.stat.private_5;
    const uint64_t length = ((static_cast<uint64_t>(entry.stat.hisize) << 32) | entry.stat.size) / kApaSectorSize;
    if (start > end && ApaIsUsableGap(end, static_cast<uint32_t>(start))) free.push_back({end, start});
    if (entry.stat.mode == kApaTypeFree) free.push_back({start, start + length});
    end = start + length;
  }
  iomanX_dclose(fd);
  // With no entry read, `end` stays 0 and no tail is added, so an unreadable disk counts as having
  // no room.
  if (end > 0 && end < totalSectors) free.push_back({end, totalSectors});
  return free;
}

// Blocks of `part` sectors, each starting at a multiple of its size, inside the stretches.
uint64_t AlignedBlocks(const std::vector<Stretch>& free, uint64_t part) {
  uint64_t blocks = 0;
  for (const Stretch& s : free) {
    // Start rounds up, end down: sectors 0x440000 to 0x600000 with 0x80000-sector parts give 9 and
    // 12, so 3 blocks. A stretch without an aligned block can give last < first, and the unsigned
    // difference would wrap.
    const uint64_t first = (s.start + part - 1) / part, last = s.end / part;
    if (last > first) blocks += last - first;
  }
  return blocks;
}

}  // namespace

int CreateSplitPartition(const char* name, uint32_t sectors, uint32_t maximum) {
  // `sectors` must be a multiple of `maximum`, as the division drops any remainder; 8 GiB at 1 GiB
  // makes eight entries.
  const std::vector<uint32_t> sizes(sectors / maximum, maximum);
  ApaSemaphoreGuard guard;
  ApaDisk* disk = ApaReadyDisk(0);
  if (disk == nullptr) return -IO_ENODEV;
  std::vector<uint32_t> starts;
  return ApaCreatePartitionSet(ApaDriverState().cache, *disk, name, kApaTypePfs, sizes, &starts);
}

std::string LargestFittingSize(uint32_t totalSectors, uint32_t maximum) {
  const std::vector<Stretch> free = FreeStretches(totalSectors);
  static const char* const kSizes[] = {"32G", "16G", "8G", "4G", "2G", "1G", "512M", "256M", "128M"};
  for (const char* size : kSizes) {
    const uint64_t sectors = ApaSizeFromName(size);
    const uint64_t part = sectors < maximum ? sectors : maximum;
    // The extra one is the main partition.
    if (sectors / part <= static_cast<uint64_t>(kApaMaxSubs) + 1 && AlignedBlocks(free, part) >= sectors / part)
      return size;
  }
  return "";
}
