// Test fixtures for the partition driver: a sparse disk image attached to unit 0, the
// driver started on it, and the chain read straight from the image.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/devices/ata_disk.h"
#include "console/iop/iop_console.h"
#include "iop/apadisk/apa_check.h"
#include "iop/apadisk/apa_disk.h"
#include "iop/apadisk/apa_header.h"
#include "iop/apadisk/apadisk.h"
#include "iop/platform/atad.h"
#include "iop/platform/iomanx.h"
#include "tests/support/temp_folder.h"

// Attach puts a new image on unit 0, StartDriver runs the driver's entry point over it, and Create
// and the format call then reach the disk through iomanX. ReadChain and CheckImage go round that
// path: they build their own ApaDisk from the ATA information and read sectors directly. Restart
// keeps the image, so a test can see what outlives the driver.
constexpr uint64_t kDisk40G = 78165360ull * 512;  // the sectors of a 40 GB disk
constexpr uint64_t kDisk8G = 8ull << 30;

// One header of the chain as the image holds it.
struct ChainEntry {
  uint32_t start, length;
  uint16_t type, flags;
  std::string id;
  uint32_t nsub;
  bool operator==(const ChainEntry&) const = default;
};

inline ApaDisk ImageDisk(int unit = 0) {
  ApaDisk disk;
  disk.unit = unit;
  const ata_devinfo_t* info = sceAtaInit(unit);
  // With no drive present the size is 0; it must be set before the partition limit derived from
  // it.
  disk.totalSectors = info != nullptr && info->exists ? info->total_sectors : 0;
  disk.maxPartitionSize = ApaMaxPartitionSize(disk.totalSectors);
  disk.status = kApaStatusReady;
  return disk;
}

inline std::vector<ChainEntry> ReadChain(int unit = 0) {
  std::vector<ChainEntry> chain;
  const ApaDisk disk = ImageDisk(unit);
  uint32_t sector = 0;
  // A failed read ends the walk with the entries gathered so far. Links must rise: from sector
  // 0x40000, a next of 0x80000 is followed, but 0 or 0x40000 stops after that entry.
  for (int guard = 0; guard < 100000; ++guard) {
    uint8_t bytes[kApaHeaderSize];
    if (ApaReadSectors(disk, sector, 2, bytes) != 0) break;
    ApaHeader h;
    ApaHeaderFromBytes(bytes, h);
    char id[33];
    ApaGetId(h, id);
    chain.push_back({h.start, h.length, h.type, h.flags, id, h.nsub});
    if (h.next == 0 || h.next <= sector) break;
    sector = h.next;
  }
  return chain;
}

// Opens "hdd0:NAME,SIZE" with create and closes it again.
inline int Create(const std::string& path) {
  const int fd = iomanX_open(path.c_str(), FIO_O_RDWR | FIO_O_CREAT);
  if (fd < 0) return fd;
  iomanX_close(fd);
  return 0;
}

inline std::vector<std::string> CheckImage(int unit = 0) {
  std::vector<std::string> problems;
  ApaCheckDisk(ImageDisk(unit), problems);
  return problems;
}

struct HddImageTest : ::testing::Test {
  TempFolder folder;
  std::string image;

  void Attach(uint64_t bytes) {
    image = folder / "hdd.img";
    ASSERT_EQ(AtaCreateImage(image, bytes), 0);
    ASSERT_EQ(AtaAttachImage(0, image), 0);
  }
  // The argv pointers borrow the strings in args, so they last only for this call. The defaults
  // give argc 5, the closing null not counted.
  int StartDriver(std::vector<std::string> args = {"-o", "4", "-n", "20"}) {
    args.insert(args.begin(), "hdd_driver");
    std::vector<char*> argv;
    for (auto& text : args) argv.push_back(text.data());
    argv.push_back(nullptr);
    return ApadiskEntry(static_cast<int>(args.size()), argv.data());
  }
  // Needs an earlier Attach, which sets image.
  void Restart() {
    DelDrv("hdd");
    AtaClearFault(0);
    ASSERT_EQ(AtaAttachImage(0, image), 0);
    ASSERT_EQ(StartDriver(), 0);
  }
  void FormatAndStart(uint64_t bytes) {
    Attach(bytes);
    ASSERT_EQ(StartDriver(), 0);
    ASSERT_EQ(iomanX_format("hdd0:", nullptr, nullptr, 0), 0);
  }
  void SetUp() override { IopConsoleClear(); }
  void TearDown() override {
    DelDrv("hdd");
    AtaPowerOff();
  }
};
