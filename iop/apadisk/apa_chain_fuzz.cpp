// Reads an arbitrary header chain: the input places 1024-byte records at sectors of a
// sparse 8 GiB image, blank or freshly formatted (optionally with their checksums made
// right, so that damaged links, lengths and journals get past the checksum), then the
// disk is checked, the
// driver starts on it (replaying any journal) and lists, opens, creates and removes.
// Nothing may crash, hang or write outside the image.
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
  static const std::string path = FuzzScratchFile("apa-fuzz");
  return path;
}

uint32_t SectorFrom(const uint8_t* p) {
  // Small numbers address the reserved sectors, larger ones a partition boundary.
  const uint32_t value = ApaGet32(p);
  if (value < 0x400) return value % 300;
  return (value % 64) * 0x40000;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const bool fixChecksums = (data[0] & 1) != 0;
  const bool formatted = (data[0] & 2) != 0;
  ++data;
  --size;
  if (AtaCreateImage(ImagePath(), kImageBytes) != 0 || AtaAttachImage(0, ImagePath()) != 0) abort();
  AtaSetHostSync(false);
  ApaDisk disk;
  disk.unit = 0;
  disk.totalSectors = kSectors;
  disk.maxPartitionSize = ApaMaxPartitionSize(kSectors);
  if (formatted) {
    ApaCache cache;
    ApaCacheInit(cache, 20);
    ApaFormat(cache, disk);
    disk.status = kApaStatusNoDisk;
  }

  constexpr size_t kRecord = 4 + kApaHeaderSize;
  for (size_t offset = 0; offset + 4 <= size; offset += kRecord) {
    uint8_t bytes[kApaHeaderSize] = {};
    const size_t length = size - offset - 4 < kApaHeaderSize ? size - offset - 4 : kApaHeaderSize;
    std::memcpy(bytes, data + offset + 4, length);
    const uint32_t sector = SectorFrom(data + offset);
    if (fixChecksums && sector == 8) {
      // The journal header has no checksum: its magic is made right instead.
      ApaPut32(bytes, kApaJournalMagic);
    } else if (fixChecksums) {
      ApaPut32(bytes + 0x04, kApaMagic);
      if (sector == 0 || sector >= 0x40000) ApaPut32(bytes + 0x40, sector);
      if (sector == 0) std::memcpy(bytes + 0x100, ApaIdentification(), 32);
      ApaPut32(bytes, ApaChecksum(bytes));
    }
    const unsigned count = sector == 8 ? 1 : 2;
    sceAtaDmaTransfer(0, bytes, sector, count, ATA_DIR_WRITE);
  }

  std::vector<std::string> problems;
  ApaCheckDisk(disk, problems);

  char name[] = "hdd_driver", o[] = "-o", four[] = "4", n[] = "-n", twenty[] = "20";
  char* argv[] = {name, o, four, n, twenty, nullptr};
  if (ApadiskEntry(5, argv) == 0) {
    const int dir = iomanX_dopen("hdd0:");
    iox_dirent_t entry;
    std::vector<std::string> names;
    for (int i = 0; dir > 0 && i < 200 && iomanX_dread(dir, &entry) > 0; ++i) names.emplace_back(entry.name);
    if (dir > 0) iomanX_dclose(dir);
    for (const std::string& partition : names) {
      iox_stat_t stat;
      iomanX_getstat(("hdd0:" + partition).c_str(), &stat);
    }
    const int fd = iomanX_open("hdd0:+FUZZ,128M", FIO_O_RDWR | FIO_O_CREAT);
    if (fd > 0) {
      iomanX_ioctl2(fd, kApaIoctl2AddSub, (void*)"128M", 5, nullptr, 0);
      iomanX_close(fd);
    }
    if (!names.empty()) iomanX_remove(("hdd0:" + names.back()).c_str());
    iomanX_remove("hdd0:+FUZZ");
    DelDrv("hdd");
  }
  // The image has kept its size: nothing was written past its end.
  if (AtaAttachImage(0, ImagePath()) != 0 || sceAtaInit(0)->total_sectors != kSectors) abort();
  AtaDetach(0);
  return 0;
}
