#include "console/devices/ata_disk.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstring>
#include <vector>

#include "iop/platform/atad.h"
#include "tests/support/temp_folder.h"

namespace {

TEST(AtaDisk, FreshConsoleFolderGetsASparseUnformattedDisk) {
  TempFolder folder;
  ConsoleSettings settings;
  settings.folder = folder.path;
  AtaPowerOn(settings, false);  // an existing folder without an image: no disk
  EXPECT_FALSE(sceAtaInit(0)->exists);
  AtaPowerOn(settings, true);
  ASSERT_TRUE(sceAtaInit(0)->exists);
  EXPECT_EQ(sceAtaInit(0)->total_sectors, 83886080u);  // 40 GiB
  EXPECT_FALSE(sceAtaInit(1)->exists);
  struct stat info;
  ASSERT_EQ(stat((folder / "hdd.img").c_str(), &info), 0);
  EXPECT_LT(info.st_blocks * 512, 1 << 20);
  uint8_t sector[512];
  std::memset(sector, 0xFF, sizeof sector);
  EXPECT_EQ(sceAtaDmaTransfer(0, sector, 1000, 1, ATA_DIR_READ), 0);
  EXPECT_EQ(sector[0], 0);
  EXPECT_NE(sceAtaDmaTransfer(0, sector, 83886080 - 1, 2, ATA_DIR_READ), 0);  // past the end
  settings.hddImage.clear();
  AtaPowerOn(settings, true);
  EXPECT_FALSE(sceAtaInit(0)->exists);
  AtaPowerOff();
}

TEST(AtaDisk, InjectedPowerLossStopsEveryLaterWrite) {
  TempFolder folder;
  const std::string image = folder / "d.img";
  ASSERT_EQ(AtaCreateImage(image, 1 << 20), 0);
  ASSERT_EQ(AtaAttachImage(0, image), 0);
  uint8_t data[1024];
  std::memset(data, 'a', sizeof data);
  ASSERT_EQ(sceAtaDmaTransfer(0, data, 0, 2, ATA_DIR_WRITE), 0);
  AtaFailWrite(0, 2, true);
  std::memset(data, 'b', sizeof data);
  EXPECT_EQ(sceAtaDmaTransfer(0, data, 4, 2, ATA_DIR_WRITE), 0);   // the 1st from now
  EXPECT_NE(sceAtaDmaTransfer(0, data, 0, 2, ATA_DIR_WRITE), 0);   // the 2nd: torn
  EXPECT_NE(sceAtaDmaTransfer(0, data, 8, 1, ATA_DIR_WRITE), 0);   // and nothing after
  EXPECT_NE(sceAtaFlushCache(0), 0);
  EXPECT_EQ(AtaWriteCount(0), 4u);
  AtaClearFault(0);
  uint8_t back[1024];
  ASSERT_EQ(sceAtaDmaTransfer(0, back, 0, 2, ATA_DIR_READ), 0);
  EXPECT_EQ(back[0], 'b');    // the torn transfer's first sector reached the disk
  EXPECT_EQ(back[512], 'a');  // its second did not
  ASSERT_EQ(sceAtaDmaTransfer(0, back, 8, 1, ATA_DIR_READ), 0);
  EXPECT_EQ(back[0], 0);
  AtaPowerOff();
}

// Zeros written into a hole of the sparse image are not stored (the hole reads as zeros
// already); zeros written over data are.
TEST(AtaDisk, ZerosIntoAHoleKeepTheImageSparse) {
  TempFolder folder;
  const std::string image = folder / "d.img";
  ASSERT_EQ(AtaCreateImage(image, 1ull << 40), 0);  // 1 TiB, all hole
  ASSERT_EQ(AtaAttachImage(0, image), 0);
  const auto stored = [&] {
    struct stat info;
    return stat(image.c_str(), &info) == 0 ? info.st_blocks * 512 : -1;
  };
  std::vector<uint8_t> zeros(64 * 1024, 0);
  for (uint32_t lba = 0; lba < 2000000000u; lba += 250000000u)
    ASSERT_EQ(sceAtaDmaTransfer(0, zeros.data(), lba, 128, ATA_DIR_WRITE), 0);
  EXPECT_EQ(stored(), 0);
  uint8_t data[512];
  std::memset(data, 'x', sizeof data);
  ASSERT_EQ(sceAtaDmaTransfer(0, data, 5000, 1, ATA_DIR_WRITE), 0);
  EXPECT_GT(stored(), 0);
  ASSERT_EQ(sceAtaDmaTransfer(0, zeros.data(), 5000, 1, ATA_DIR_WRITE), 0);  // over data
  ASSERT_EQ(sceAtaDmaTransfer(0, data, 5000, 1, ATA_DIR_READ), 0);
  EXPECT_EQ(data[0], 0);
  EXPECT_EQ(data[511], 0);
  EXPECT_EQ(AtaWriteCount(0), 10u);  // skipped writes still count for the fault injector
  AtaPowerOff();
}

}  // namespace
