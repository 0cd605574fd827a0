/*
 * Reads the partition chain of a hard disk through the ATA driver and turns its game partitions
 * into records. BuildGameList first lets WalkChain collect partitions in a temporary growing
 * array, then reads each one's game header with FillRecord, so the record array can be allocated
 * once at its final size. A damaged chain yields an error carrying the number of games found, and
 * no records. Sector transfers go through ReadTwoSectors and WriteTwoSectors, which check the
 * disk's end first.
 */
#include "iop/gameinfo/game_list.h"

#include <cstring>

#include "iop/gameinfo/gameinfo.h"
#include "iop/platform/atad.h"
#include "iop/platform/iop_stdio.h"
#include "iop/platform/sysmem.h"

namespace {

constexpr uint32_t kApaMagic = 0x00415041;  // "APA\0"
constexpr int kHeaderBytes = 1024;
constexpr uint32_t kMaxSubs = 64;
constexpr int kKeptStep = 16;
constexpr int kMaxKept = 10000;
// More headers than any disk can hold: a chain this long is treated as broken.
constexpr int kMaxVisited = 1 << 20;

// A transfer past the disk's last sector, refused before it reaches the driver.
constexpr int kOutsideDisk = -5;

// Reasons the walk stops early (both reported as a broken chain).
constexpr int kWalkBadHeader = 1;
constexpr int kWalkBadExtent = 7;

uint32_t Get32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
         (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}
uint16_t Get16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }

// Interrupts are suspended around the system allocator so that nothing else can enter it midway.
// The block is not cleared, and null means no memory.
void* Allocate(int bytes) {
  int state = 0;
  CpuSuspendIntr(&state);
  void* block = AllocSysMemory(ALLOC_FIRST, bytes, nullptr);
  CpuResumeIntr(state);
  return block;
}

void Release(void* block) {
  if (block == nullptr) return;
  int state = 0;
  CpuSuspendIntr(&state);
  FreeSysMemory(block);
  CpuResumeIntr(state);
}

// The first word must equal the wrapping 32-bit sum of the other 255 words; the magic alone is not
// enough.
bool HeaderValid(const uint8_t* bytes) {
  uint32_t sum = 0;
  for (int offset = 4; offset < kHeaderBytes; offset += 4) sum += Get32(bytes + offset);
  return sum == Get32(bytes) && Get32(bytes + 4) == kApaMagic;
}

// Copies a text field of `space` bytes into out (size bytes), at most size - 1
// characters of it. false when the field holds no NUL at all.
bool CopyText(const uint8_t* field, int space, char* out, int size) {
  int length = 0;
  while (length < size - 1 && length < space && field[length] != 0) ++length;
  std::memcpy(out, field, static_cast<size_t>(length));
  out[length] = '\0';
  // Searches the whole field, not just the copied part: a 100-character title is cut to 64 in a
  // 65-byte buffer, yet still counts as ended.
  return std::memchr(field, 0, static_cast<size_t>(space)) != nullptr;
}

struct Kept {
  GamePartition* items = nullptr;
  int count = 0;
  int capacity = 0;
};

// Grows the array by 16 items when it is full, so the 17th partition moves the first 16 into a
// block of 32. If that allocation fails, the old array stays in kept and the caller still has to
// release it.
int Keep(Kept& kept, const GamePartition& partition) {
  if (kept.count == kept.capacity) {
    const int capacity = kept.capacity + kKeptStep;
    auto* grown = static_cast<GamePartition*>(Allocate(capacity * static_cast<int>(sizeof(GamePartition))));
    if (grown == nullptr) return kGameInfoNoMemory;
    if (kept.count > 0) std::memcpy(grown, kept.items, sizeof(GamePartition) * static_cast<size_t>(kept.count));
    Release(kept.items);
    kept.items = grown;
    kept.capacity = capacity;
  }
  kept.items[kept.count++] = partition;
  return 0;
}

// Walks the chain from header 0 and keeps the main game partitions: 0, a walk error
// (kWalkBadHeader, kWalkBadExtent) or kGameInfoNoMemory.
int WalkChain(const GameDisk& disk, Kept& kept) {
  // Rounds an odd sector count down to even, as headers are read in pairs of sectors: 1001 becomes
  // 1000.
  const uint64_t limit = disk.totalSectors & ~1u;
  uint8_t bytes[kHeaderBytes];
  uint32_t sector = 0;
  for (int visited = 0; visited < kMaxVisited; ++visited) {
    if (ReadTwoSectors(disk, sector, bytes) != kHeaderBytes || !HeaderValid(bytes)) return kWalkBadHeader;
    const uint32_t start = Get32(bytes + 0x40);
    const uint32_t length = Get32(bytes + 0x44);
    // A partition may end on the disk's last sector; one that starts or ends past it
    // is damaged.
    if (start >= limit || static_cast<uint64_t>(start) + length > disk.totalSectors) return kWalkBadExtent;
    if (Get16(bytes + 0x4A) == 0 && Get16(bytes + 0x48) == kGamePartitionType) {
      const uint32_t nsub = Get32(bytes + 0x4C);
      // This bound also protects the loop below: 64 entries of 8 bytes from 0x200 end exactly at
      // byte 1024, the end of the buffer.
      if (nsub > kMaxSubs) {
        iop_printf("Game Info: partition at sector %u counts %u sub-partitions, more than its table holds.\n",
                   static_cast<unsigned>(sector), static_cast<unsigned>(nsub));
        return kWalkBadExtent;
      }
      GamePartition partition{};
      // The name on disk may fill its 32 bytes without a NUL, so one is added in the 33rd.
      std::memcpy(partition.name, bytes + 0x10, 32);
      partition.name[32] = '\0';
      partition.start = start;
      uint64_t total = length;
      for (uint32_t i = 0; i < nsub; ++i) total += Get32(bytes + 0x200 + 8 * i + 4);
      // The total is held at the largest 32-bit value instead of wrapping to a small size.
      partition.sectors = total > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(total);
      const int keptResult = Keep(kept, partition);
      if (keptResult != 0) return keptResult;
      if (kept.count > kMaxKept) return kWalkBadExtent;
    }
    const uint32_t next = Get32(bytes + 0x08);
    if (next == 0) return 0;
    // Headers are chained in disk order; a link backwards would walk in a circle.
    if (next <= sector) {
      iop_printf("Game Info: the header at sector %u links back to sector %u.\n", static_cast<unsigned>(sector),
                 static_cast<unsigned>(next));
      return kWalkBadExtent;
    }
    sector = next;
  }
  return kWalkBadExtent;
}

// Returns -1 for a failed read whatever the driver's own code was. The record is reset before it
// is filled, since its memory comes uncleared from the allocator.
int FillRecord(const GameDisk& disk, const GamePartition& partition, GameRecord& record) {
  uint8_t header[kHeaderBytes];
  if (ReadTwoSectors(disk, partition.start + kGameHeaderSector, header) != kHeaderBytes) return -1;
  record = GameRecord{};
  std::memcpy(record.name, partition.name, sizeof record.name);
  if (!CopyText(header + kGameHeaderTitle, kGameHeaderTitleSpace, record.title, sizeof record.title))
    iop_printf("Game Info: the title of %s does not end; it is cut to %d characters.\n", record.name,
               static_cast<int>(sizeof record.title) - 1);
  // The field is 0x0EC - 0x0AC = 64 bytes, of which at most 12 characters are kept; a cut is not
  // reported here.
  CopyText(header + kGameHeaderStartup, kGameHeaderMedia - kGameHeaderStartup, record.startup,
           sizeof record.startup);
  record.flag = header[kGameHeaderFlag];
  record.dvd = header[kGameHeaderMedia] == kGameMediaDvd ? 1 : 0;
  record.start = partition.start;
  // Sectors are 512 bytes, so two make a kilobyte: 262144 sectors become 131072.
  record.sizeKb = partition.sectors / 2;
  return 0;
}

}  // namespace

int OpenGameDisk(const char* device, GameDisk* disk) {
  *disk = GameDisk{};
  // The tests run left to right, so a short name fails at its NUL before any later character is
  // read.
  if (device == nullptr || std::strncmp(device, "hdd", 3) != 0 || device[3] < '0' || device[3] > '9' ||
      device[4] != ':' || device[5] != '\0')
    return kGameInfoNoDisk;
  const int unit = device[3] - '0';
  const ata_devinfo_t* info = sceAtaInit(unit);
  if (info == nullptr || !info->exists || info->has_packet) return kGameInfoNoDisk;
  disk->unit = unit;
  disk->totalSectors = info->total_sectors;
  return 0;
}

int ReadTwoSectors(const GameDisk& disk, uint32_t sector, uint8_t* bytes) {
  // Widened to 64 bits so that a sector number near the 32-bit limit cannot wrap past the check. A
  // disk that failed to open has 0 sectors and is refused here too.
  if (static_cast<uint64_t>(sector) + 2 > disk.totalSectors) return kOutsideDisk;
  const int rc = sceAtaDmaTransfer(disk.unit, bytes, sector, 2, ATA_DIR_READ);
  return rc < 0 ? rc : kHeaderBytes;
}

int WriteTwoSectors(const GameDisk& disk, uint32_t sector, const uint8_t* bytes) {
  if (static_cast<uint64_t>(sector) + 2 > disk.totalSectors) return kOutsideDisk;
  const int rc = sceAtaDmaTransfer(disk.unit, const_cast<uint8_t*>(bytes), sector, 2, ATA_DIR_WRITE);
  if (rc < 0) return rc;
  // Asks the drive to move its write cache to the medium before the write is reported as done.
  sceAtaFlushCache(disk.unit);
  return kHeaderBytes;
}

// The list must be initialised or hold an earlier result, because its old records are released
// before the walk.
int BuildGameList(const GameDisk& disk, GameList* list) {
  FreeGameList(list);
  Kept kept;
  const int walked = WalkChain(disk, kept);
  int rc = 0;
  if (walked == kWalkBadHeader || walked == kWalkBadExtent) {
    // Two games found before the damage give 20002; the list stays empty even so.
    rc = kGameInfoBrokenChain + kept.count;
  } else if (walked != 0) {
    rc = walked;
  } else if (kept.count > 0) {
    list->records = static_cast<GameRecord*>(Allocate(kept.count * static_cast<int>(sizeof(GameRecord))));
    if (list->records == nullptr) rc = kGameInfoNoMemory;
    for (int i = 0; rc == 0 && i < kept.count; ++i) {
      rc = FillRecord(disk, kept.items[i], list->records[i]);
      if (rc == 0) list->count = i + 1;
    }
    // A failed header read drops the records already built, so callers see a whole list or an
    // empty one.
    if (rc != 0) FreeGameList(list);
  }
  Release(kept.items);
  return rc;
}

// Clearing the pointer makes a second call harmless, as Release ignores null.
void FreeGameList(GameList* list) {
  Release(list->records);
  list->records = nullptr;
  list->count = 0;
}
