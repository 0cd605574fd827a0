/*
 * Fills the global summary and table from the disk's directory. ReadHddInfo clears both, tests
 * that a disk is present and formatted, and lets ReadPartitions make one record per name while it
 * adds up the used space. Partitions that open are also mounted for a moment to ask their free
 * space. The disk's own free space is worked out last, because it needs the finished sum.
 */
#include "main/hddman/partition_table.h"

#include <cstdio>
#include <cstring>

#include "main/browser/device_io/device_io.h"
#include "main/display/screen_template.h"
#include "main/display/ui_strings.h"
#include "main/platform/filexio.h"
#include "main/platform/libhdd.h"
#include "main/startup/input.h"
#include "main/startup/timer.h"

PartitionTable partitionTable;
HddSummary hddSummary;

namespace {

constexpr int kDevctlTotalSectors = 0x4802;
constexpr int kIoctl2SubCount = 0x6803;
constexpr int kIoctl2SubSize = 0x6833;
constexpr int kDevctlZoneSize = 0x5001;
constexpr int kDevctlFreeZones = 0x5002;
constexpr uint32_t kMbrType = 1;
constexpr uint32_t kGameType = 0x1337;

// Joins the two halves of the byte size before shifting it down to MB: a high half of 1 and a low
// half of 0 give 4096.
int64_t EntryMb(const iox_stat_t& stat) {
  const uint64_t bytes = (static_cast<uint64_t>(stat.hisize) << 32) | stat.size;
  return static_cast<int64_t>(bytes >> 20);
}

PartitionRecord* FindRecord(const char* name) {
  for (int i = 0; i < partitionTable.count; ++i)
    if (std::strcmp(partitionTable.records[i].name, name) == 0) return &partitionTable.records[i];
  return nullptr;
}

// PFS size from the partition's own sizes, free space from its mounted file system.
// The sub-partition count comes from the open partition: the first directory entry of a
// name may be one of its sub-partitions, which lie anywhere on the disk.
void ReadPfsFigures(PartitionRecord& record) {
  char path[300];
  std::snprintf(path, sizeof path, "hdd0:%s", record.name);
  const int fd = fileXioOpen(path, FIO_O_RDONLY);
  if (fd >= 0) {
    int64_t sectors = 0;
    // Index 0 is the main partition and 1 to subCount its sub-partitions, hence the <= in the
    // loop. A negative answer skips the loop and leaves the size at 0.
    const int subCount = fileXioIoctl2(fd, kIoctl2SubCount, nullptr, 0, nullptr, 0);
    for (int index = 0; index <= subCount; ++index) {
      uint32_t argument = static_cast<uint32_t>(index);
      const int size = fileXioIoctl2(fd, kIoctl2SubSize, &argument, sizeof argument, nullptr, 0);
      // Dividing 512-byte sectors by 2048 gives MB, so the sum is in MB whatever its name says:
      // 262144 sectors add 128.
      if (size > 0) sectors += size / 2048;
    }
    fileXioClose(fd);
    record.pfsSize = sectors;
  }
  const int slot = MountPartition(path);
  if (slot < 0) {
    // No file system to ask: no free space is claimed.
    record.pfsFree = 0;
  } else {
    char device[8];
    std::snprintf(device, sizeof device, "pfs%d:", slot);
    // Both questions need the mounted file system, so the slot is given back only after them. The
    // product is in bytes and formed in 64 bits: 1000 zones of 8192 bytes give 7 MB. An error or
    // zero in either answer counts as no free space.
    const int64_t freeZones = fileXioDevctl(device, kDevctlFreeZones, nullptr, 0, nullptr, 0);
    const int64_t zoneSize = fileXioDevctl(device, kDevctlZoneSize, nullptr, 0, nullptr, 0);
    UnmountPartitionSlot(slot);
    record.pfsFree = freeZones > 0 && zoneSize > 0 ? (freeZones * zoneSize) >> 20 : 0;
  }
  record.pfsUsed = record.pfsSize - record.pfsFree;
}

// The type is tested first, so system and game partitions are never opened here. For the others,
// opening is the test.
int StatusOf(const iox_dirent_t& entry) {
  if (entry.stat.mode == kMbrType) return kStatusSystem;
  if (entry.stat.mode == kGameType) return kStatusGameNotLoaded;
  char path[300];
  std::snprintf(path, sizeof path, "hdd0:%s", entry.name);
  const int fd = fileXioOpen(path, FIO_O_RDONLY);
  if (fd < 0) return kStatusInaccessible;
  fileXioClose(fd);
  return kStatusAccessible;
}

bool ReadPartitions() {
  const int fd = fileXioDopen("hdd0:");
  if (fd < 0) return false;
  iox_dirent_t entry;
  while (fileXioDread(fd, &entry) > 0) {
    if (entry.stat.mode == 0) continue;
    // The comparison and the copies below need a terminated name.
    entry.name[sizeof entry.name - 1] = '\0';
    const int64_t mb = EntryMb(entry.stat);
    // Counted before the name is looked up and before the limit is tested, so sub-partitions and
    // partitions that no longer fit in the table still reduce the free space.
    hddSummary.usedMb += mb;
    if (PartitionRecord* known = FindRecord(entry.name)) {
      known->rawSize += mb;
      continue;
    }
    // A full table does not end the walk: the remaining entries must still be added to the used
    // space and to the records already there.
    if (partitionTable.count == kMaxPartitions) continue;
    char found[300];
    std::snprintf(found, sizeof found, "%s \"%s\"", UiString(180), entry.name);
    ShowMessage(found);
    PartitionRecord& record = partitionTable.records[partitionTable.count];
    // The table is reused by each read, so figures of an earlier partition in this place must be
    // wiped.
    record = PartitionRecord{};
    std::snprintf(record.name, sizeof record.name, "%s", entry.name);
    record.rawSize = mb;
    record.index = partitionTable.count;
    record.partitionClass = PartitionClassOf(entry.name);
    record.status = StatusOf(entry);
    ++partitionTable.count;
    if (record.status == kStatusAccessible) ReadPfsFigures(record);
  }
  fileXioDclose(fd);
  return true;
}

}  // namespace

int PartitionClassOf(const char* name) {
  if (std::strncmp(name, "__mbr", 5) == 0) return kClassMbr;
  if (name[0] == '+') return kClassCommon;
  return kClassOther;
}

void RecomputeFreeSpace(HddSummary& summary) {
  const int64_t free = summary.totalMb - summary.usedMb;
  // Clearing the low seven bits rounds down to a multiple of 128, and the percentage uses the
  // rounded value: total 2000 and used 1000 leave 896 MB, 44 percent. More used than total gives
  // 0, and a total of 0 is kept out of the division.
  summary.freeMb = free > 0 ? free & ~static_cast<int64_t>(127) : 0;
  summary.freePercent = summary.totalMb > 0 ? static_cast<int>(summary.freeMb * 100 / summary.totalMb) : 0;
}

void ReadHddInfo() {
  hddSummary = HddSummary{};
  // Resetting the count is enough to empty the table, since records at or beyond it are not read.
  partitionTable.count = 0;
  ShowMessage(UiString(179));
  if (hddCheckPresent() >= 0) {
    hddSummary.connected = true;
    if (hddCheckFormatted() >= 0) {
      hddSummary.formatted = true;
      // The cast keeps sector counts above 2147483647 from turning negative, and the 64-bit result
      // keeps the multiplication from overflowing: 78140160 sectors give 38154 MB.
      const int64_t sectors =
          static_cast<uint32_t>(fileXioDevctl("hdd0:", kDevctlTotalSectors, nullptr, 0, nullptr, 0));
      hddSummary.totalMb = sectors * 512 / (1 << 20);
      if (!ReadPartitions()) return;  // the table cannot be listed: no further message
      RecomputeFreeSpace(hddSummary);
    }
  }
  // Also reached without a disk or with an unformatted one; the summary then tells the cases
  // apart.
  ShowMessage(UiString(183));
  HoldMessage(1500);
}

void HoldMessage(int ms) {
  const int64_t start = TimerNow();
  while (TimerNow() - start < ms) {
    WaitPadReady(0, 0);
    ReadInput();
  }
}
