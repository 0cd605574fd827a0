/*
 * Formats in-memory disks and compares the result with layouts worked out by hand. The main
 * partition test checks the sectors byte by byte, then the exact set of sectors written, and
 * finally mounts the volume and runs the checker over it. The sub-partition test looks at the
 * second partition's bitmap and the free counts after a mount, and the last test calls the
 * geometry function alone, with no disk.
 */
#include "iop/pfs/pfs_mkfs.h"

#include <gtest/gtest.h>

#include <array>
#include <set>
#include <vector>

#include "iop/pfs/pfs_check.h"
#include "tests/support/pfs_memory_device.h"

namespace {

// 2024-03-03 20:06:07 in the stamp layout.
const uint8_t kStamp[8] = {0x00, 0x07, 0x06, 0x14, 0x03, 0x03, 0xe8, 0x07};

// The range must stay within the sector: from + count is at most 512.
std::vector<uint8_t> Bytes(const std::array<uint8_t, 512>& sector, size_t from, size_t count) {
  return std::vector<uint8_t>(sector.begin() + from, sector.begin() + from + count);
}

bool ZerosFrom(const std::array<uint8_t, 512>& sector, size_t from) {
  for (size_t i = from; i < sector.size(); ++i)
    if (sector[i] != 0) return false;
  return true;
}

// One row of the mkfs layout, worked out by hand from the size rules: where the
// bitmap, log and root go for a main partition of that size.
struct MainLayout {
  const char* name;
  uint32_t sectors;
  std::vector<uint8_t> superblock;  // bytes 0 .. 0x27
  uint32_t bitmapSectorsWritten;
  std::vector<uint8_t> bitmapHead;  // from byte 64 on
  // Absolute sectors for 8 KiB zones, that is the zone number times 16.
  uint32_t logSector, rootSector;
  uint32_t rootChecksum;
  uint32_t freeZones;
};

// The first 24 bytes, the same for each row: magic, version, writer version, status 0, zone size
// 0x2000 and no subs.
const std::vector<uint8_t> kSuperHead = {0x00, 0x53, 0x46, 0x50, 0x03, 0x00, 0x00, 0x00, 0x02, 0x02, 0x00, 0x00,
                                         0x00, 0x00, 0x00, 0x00, 0x00, 0x20, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00};

// The tail is the log extent and the root extent, 8 bytes each, which brings the head to the 40
// bytes compared.
std::vector<uint8_t> Super(std::vector<uint8_t> tail) {
  std::vector<uint8_t> bytes = kSuperHead;
  bytes.insert(bytes.end(), tail.begin(), tail.end());
  return bytes;
}

// 128M has 16384 zones, whose 2048 bitmap bytes fill 4 sectors or one zone: log at 514, root at
// 530, 532 zones used. 1G has 131072 zones and 32 bitmap sectors in two zones, which moves log and
// root up by one. The root checksums differ by 4 because four extents in the inode (self, last and
// two slots) each hold a zone number one higher.
const MainLayout kLayouts[] = {
    {"128M", 0x40000, Super({0x02, 0x02, 0, 0, 0, 0, 0x10, 0, 0x12, 0x02, 0, 0, 0, 0, 0x01, 0}), 4,
     {0xFF, 0xFF, 0x0F, 0x00}, 0x2020, 0x2120, 0xa7b3819a, 15852},
    {"1G", 0x200000, Super({0x03, 0x02, 0, 0, 0, 0, 0x10, 0, 0x13, 0x02, 0, 0, 0, 0, 0x01, 0}), 32,
     {0xFF, 0xFF, 0x1F, 0x00}, 0x2030, 0x2130, 0xa7b3819e, 130539},
};

TEST(PfsMkfs, MainPartitionLayoutMatchesTheRules) {
  for (const MainLayout& layout : kLayouts) {
    SCOPED_TRACE(layout.name);
    PfsMemoryDisk disk{layout.sectors};
    ASSERT_EQ(PfsMakeFileSystem(disk.Device(), 8192, kStamp), 0);

    for (uint32_t sector : {0x2000u, 0x2001u}) {
      EXPECT_EQ(Bytes(disk.Sector(0, sector), 0, 40), layout.superblock);
      EXPECT_TRUE(ZerosFrom(disk.Sector(0, sector), 40));
    }
    const auto bitmap = disk.Sector(0, 0x2010);
    // 64 bytes cover zones 0 to 511, the area in front of the superblock's zone; bitmapHead
    // carries on from zone 512.
    for (size_t i = 0; i < 64; ++i) ASSERT_EQ(bitmap[i], 0xFF) << i;
    EXPECT_EQ(Bytes(bitmap, 64, 4), layout.bitmapHead);
    EXPECT_TRUE(ZerosFrom(bitmap, 68));

    EXPECT_EQ(Bytes(disk.Sector(0, layout.logSector), 0, 4), (std::vector<uint8_t>{0x4c, 0x53, 0x46, 0x50}));
    EXPECT_TRUE(ZerosFrom(disk.Sector(0, layout.logSector), 4));

    // Turns the sector back into a zone: 0x2120 is 18 zones past zone 512, so 530.
    const uint32_t root = (layout.rootSector - 0x2000) / 16 + 512;
    const uint8_t r0 = static_cast<uint8_t>(root), r1 = static_cast<uint8_t>(root >> 8);
    // The entry zone shares the high byte r1, as 530 and 531 are 0x0212 and 0x0213.
    const uint8_t e0 = static_cast<uint8_t>(root + 1);
    const auto inode0 = disk.Sector(0, layout.rootSector);
    const auto inode1 = disk.Sector(0, layout.rootSector + 1);
    // The top byte is widened to unsigned first, since shifting it by 24 as an int could reach the
    // sign bit.
    const uint32_t checksum = inode0[0] | inode0[1] << 8 | inode0[2] << 16 | static_cast<uint32_t>(inode0[3]) << 24;
    EXPECT_EQ(checksum, layout.rootChecksum);
    // From offset 4: the magic, the inode's own extent, an empty next, itself again as last
    // descriptor, 8 zero bytes, then the slots for the inode and the entry chunk.
    EXPECT_EQ(Bytes(inode0, 4, 0x38 - 4),
              (std::vector<uint8_t>{0x44, 0x47, 0x45, 0x53, r0, r1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                                    r0, r1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, r0, r1, 0, 0, 0, 0, 1, 0,
                                    e0, r1, 0, 0, 0, 0, 1, 0}));
    EXPECT_TRUE(ZerosFrom(inode0, 0x38));
    // The second sector from 0x3B8 on: mode, attr, uid, gid, three stamps, size, counts.
    EXPECT_EQ(Bytes(inode1, 0x1B8, 0x48),
              (std::vector<uint8_t>{0xFF, 0x11, 0xA0, 0x00, 0, 0, 0, 0,
                                    0x00, 0x07, 0x06, 0x14, 0x03, 0x03, 0xe8, 0x07,
                                    0x00, 0x07, 0x06, 0x14, 0x03, 0x03, 0xe8, 0x07,
                                    0x00, 0x07, 0x06, 0x14, 0x03, 0x03, 0xe8, 0x07,
                                    0x00, 0x02, 0, 0, 0, 0, 0, 0,
                                    2, 0, 0, 0, 2, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0,
                                    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
    for (size_t i = 0; i < 0x1B8; ++i) ASSERT_EQ(inode1[i], 0) << i;

    const auto entries = disk.Sector(0, layout.rootSector + 16);
    // "." takes its minimum of 12 bytes and ".." the remaining 500 (0x1f4), so the two tile the
    // 512-byte chunk. The 0x1000 in each length field is the directory type.
    EXPECT_EQ(Bytes(entries, 0, 22), (std::vector<uint8_t>{r0, r1, 0, 0, 0, 1, 0x0c, 0x10, 0x2e, 0, 0, 0, r0, r1, 0,
                                                           0, 0, 2, 0xf4, 0x11, 0x2e, 0x2e}));
    EXPECT_TRUE(ZerosFrom(entries, 22));

    // Nothing else is written.
    std::set<std::pair<uint32_t, uint32_t>> expected{{0, 0x2000}, {0, 0x2001}, {0, layout.logSector},
                                                     {0, layout.logSector + 1}, {0, layout.rootSector},
                                                     {0, layout.rootSector + 1}, {0, layout.rootSector + 16},
                                                     {0, layout.rootSector + 17}};
    for (uint32_t s = 0; s < layout.bitmapSectorsWritten; ++s) expected.insert({0, 0x2010 + s});
    // The set holds each sector once, so the superblock's sector, written first as zeros and again
    // at the end, needs one entry.
    EXPECT_EQ(disk.written, expected);

    PfsVolume volume;
    ASSERT_EQ(PfsMount(disk.Device(), false, &volume), 0);
    // Shows that the mount finds the same used zones as the hand count: 16384 - 532 is 15852 for
    // 128M.
    EXPECT_EQ(PfsFreeZones(volume), layout.freeZones);
    std::vector<std::string> problems;
    ASSERT_EQ(PfsCheckVolume(volume, &problems), 0);
    EXPECT_EQ(problems, std::vector<std::string>{});
  }
}

// Sub-partitions get zone 0 and their bitmap zones marked: one bitmap zone for sizes
// from 32 MB up; 128 and 256 sectors (8 and 16 zones) for 8 MB and 16 MB.
TEST(PfsMkfs, SubPartitionBitmapsKeepTheSizeQuirk) {
  struct Case {
    uint32_t sectors;
    uint32_t bitmapSectors;
    // The bytes end in a zero, which shows that the marking stops at the last bitmap zone.
    std::vector<uint8_t> head;
    uint32_t freeZones;
  };
  const Case cases[] = {
      {0x80000, 8, {0x03, 0x00}, 32768 - 2},      // 256 MB
      {0x4000, 128, {0xFF, 0x01, 0x00}, 1024 - 9},  // 8 MB
      {0x8000, 256, {0xFF, 0xFF, 0x01, 0x00}, 2048 - 17},  // 16 MB
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.sectors);
    PfsMemoryDisk disk{0x80000, c.sectors};
    ASSERT_EQ(PfsMakeFileSystem(disk.Device(), 8192, kStamp), 0);
    EXPECT_EQ(disk.Sector(0, 0x2000)[0x14], 1);  // num_subs
    // A sub-partition's bitmap starts at sector 16, the start of its zone 1. For 8 MB, zone 0 and
    // 8 bitmap zones are 9 bits: 0xFF, 0x01.
    EXPECT_EQ(Bytes(disk.Sector(1, 16), 0, c.head.size()), c.head);
    uint32_t written = 0;
    for (const auto& [part, sector] : disk.written)
      if (part == 1) {
        // Nothing may be written to the sub-partition's zone 0.
        EXPECT_GE(sector, 16u);
        ++written;
      }
    // Counts the quirk's full size: 8 MB has 1024 zones and 128 bitmap bytes, yet 128 sectors are
    // written.
    EXPECT_EQ(written, c.bitmapSectors);
    PfsVolume volume;
    ASSERT_EQ(PfsMount(disk.Device(), false, &volume), 0);
    EXPECT_EQ(volume.part[1].freeZones, c.freeZones);
    // The 256 MB main partition has 32768 zones and uses 532: 512 in front, the superblock's, one
    // for the bitmap, 16 for the log and 2 for the root.
    EXPECT_EQ(PfsFreeZones(volume), 32768u - 532 + c.freeZones);
  }
}

// An 8 MB main partition: eight bitmap zones put the log at 521 and the root at 537.
TEST(PfsMkfs, SmallMainPartitionMovesTheLogAndRoot) {
  const PfsGeometry geometry = PfsMainGeometry(0x4000, 8192);
  EXPECT_EQ(geometry.bitmapZones, 8u);
  EXPECT_EQ(geometry.logZone, 521u);
  EXPECT_EQ(geometry.rootZone, 537u);
  EXPECT_EQ(geometry.firstFree, 539u);
  // 2048 zones need 256 bitmap bytes, which the size rule turns into 256 sectors or 16 zones, so
  // the log is at 512 + 1 + 16.
  const PfsGeometry sixteen = PfsMainGeometry(0x8000, 8192);
  EXPECT_EQ(sixteen.logZone, 529u);
  EXPECT_EQ(sixteen.rootZone, 545u);
}

}  // namespace
