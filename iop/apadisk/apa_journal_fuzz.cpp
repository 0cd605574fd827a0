// Replays an arbitrary journal over a freshly formatted 8 GiB image: the input gives the
// journal's entry count and, per entry, the sector it names and the header copy (with
// its magic, start and checksum optionally made right, so that replay gets past its
// checks). Then the disk is checked and the driver starts, lists and creates a partition.
// Nothing may crash, hang or write outside the image, and a replayed journal is reset.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "console/devices/ata_disk.h"
#include "iop/apadisk/apa_cache.h"
#include "iop/apadisk/apa_chain.h"
#include "iop/apadisk/apa_check.h"
#include "iop/apadisk/apa_header.h"
#include "iop/apadisk/apa_journal.h"
#include "iop/apadisk/apadisk.h"
#include "iop/platform/atad.h"
#include "iop/platform/iomanx.h"
#include "tests/support/fuzz_scratch_file.h"

namespace {

constexpr uint64_t kImageBytes = 8ull << 30;
constexpr uint32_t kSectors = static_cast<uint32_t>(kImageBytes / 512);

const std::string& ImagePath() {
  static const std::string path = FuzzScratchFile("journal-fuzz");
  return path;
}

// Targets near the chain's headers: header 0, the system partitions, the reserved sectors
// and, now and then, anything.
uint32_t TargetFrom(const uint8_t* p) {
  const uint32_t value = ApaGet32(p);
  switch (value & 3) {
    case 0: return (value >> 2) % 64 * 0x40000;
    case 1: return (value >> 2) % 300;
    default: return value >> 2;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  const bool fix = (data[0] & 1) != 0;
  const uint32_t count = data[1] == 0xFF ? 0xFFFFFFFFu : data[1];  // may claim more than its room
  data += 2;
  size -= 2;
  if (AtaCreateImage(ImagePath(), kImageBytes) != 0 || AtaAttachImage(0, ImagePath()) != 0) abort();
  AtaSetHostSync(false);
  ApaDisk disk;
  disk.unit = 0;
  disk.totalSectors = kSectors;
  disk.maxPartitionSize = ApaMaxPartitionSize(kSectors);
  {
    ApaCache cache;
    ApaCacheInit(cache, 20);
    if (ApaFormat(cache, disk) != 0) abort();
  }

  ApaJournal journal;
  journal.count = count;
  constexpr size_t kRecord = 4 + kApaHeaderSize;
  uint32_t index = 0;
  for (size_t offset = 0; offset + 4 <= size && index < kApaJournalRoom; offset += kRecord, ++index) {
    uint8_t bytes[kApaHeaderSize] = {};
    const size_t length = size - offset - 4 < kApaHeaderSize ? size - offset - 4 : kApaHeaderSize;
    std::memcpy(bytes, data + offset + 4, length);
    const uint32_t target = TargetFrom(data + offset);
    journal.sectors[index] = target;
    if (fix) {
      ApaPut32(bytes + 0x04, kApaMagic);
      ApaPut32(bytes + 0x40, target);
      if (target == 0) std::memcpy(bytes + 0x100, ApaIdentification(), 32);
      ApaPut32(bytes, ApaChecksum(bytes));
    }
    if (ApaWriteSectors(disk, kApaJournalEntriesSector + 2 * index, 2, bytes) != 0) abort();
  }
  uint8_t sector[kApaSectorSize];
  ApaJournalToBytes(journal, sector);
  if (ApaWriteSectors(disk, kApaJournalSector, 1, sector) != 0) abort();

  const int replayed = ApaJournalReplayPending(disk);
  if (replayed >= 0) {
    // Whatever it held, the journal is empty afterwards.
    if (ApaReadSectors(disk, kApaJournalSector, 1, sector) != 0) abort();
    ApaJournal after;
    ApaJournalFromBytes(sector, after);
    if (after.magic != kApaJournalMagic || after.count != 0) abort();
  }
  std::vector<std::string> problems;
  ApaCheckDisk(disk, problems);

  char name[] = "hdd_driver", o[] = "-o", four[] = "4", n[] = "-n", twenty[] = "20";
  char* argv[] = {name, o, four, n, twenty, nullptr};
  if (ApadiskEntry(5, argv) == 0) {
    const int dir = iomanX_dopen("hdd0:");
    iox_dirent_t entry;
    for (int i = 0; dir > 0 && i < 200 && iomanX_dread(dir, &entry) > 0; ++i) {
    }
    if (dir > 0) iomanX_dclose(dir);
    const int fd = iomanX_open("hdd0:+FUZZ,128M", FIO_O_RDWR | FIO_O_CREAT);
    if (fd > 0) iomanX_close(fd);
    iomanX_rename("hdd0:+FUZZ", "hdd0:+FUZZ2");
    iomanX_remove("hdd0:+FUZZ2");
    DelDrv("hdd");
  }
  if (AtaAttachImage(0, ImagePath()) != 0 || sceAtaInit(0)->total_sectors != kSectors) abort();
  AtaDetach(0);
  return 0;
}
