// Files spread over many extents and continuation descriptors, volumes over
// sub-partitions, and growth into a new sub-partition.
#include <gtest/gtest.h>

#include "iop/apadisk/apa_header.h"
#include "iop/pfs/pfs_dir.h"
#include "tests/support/pfs_volume_fixture.h"

namespace {

constexpr uint32_t k16M = 0x8000;
constexpr uint32_t kZone = 8192;

uint32_t Field(PfsVolume& volume, const PfsNode& node, uint32_t offset) {
  int rc = 0;
  return ApaGet32(PfsInodeBlock(volume, node, &rc)->bytes + offset);
}

TEST(PfsExtents, AFileOf300OneZoneExtentsUsesTwoContinuations) {
  PfsVolumeFixture v({k16M});
  PfsFragment(v, 1);
  const std::string bytes = PfsPattern(300 * kZone - 5);
  ASSERT_EQ(v.Put("/big", bytes), 0);
  ASSERT_EQ(v.Remount(), 0);
  EXPECT_EQ(v.Get("/big"), bytes);
  const PfsNode node = v.Node("/big");
  EXPECT_EQ(node.data.size(), 300u);

  // Slots: 114 in the inode, 123 in the first continuation, 66 in the second.
  EXPECT_EQ(Field(*v.volume, node, kPfsOffSlotsUsed), 303u);
  EXPECT_EQ(Field(*v.volume, node, kPfsOffDescriptors), 3u);
  EXPECT_EQ(Field(*v.volume, node, kPfsOffZonesUsed), 303u);
  EXPECT_EQ(v.Check(), std::vector<std::string>{});
  // Removing it gives every zone back.
  const uint64_t before = PfsFreeZones(*v.volume);
  ASSERT_EQ(PfsRemoveFile(*v.volume, "/big"), 0);
  EXPECT_EQ(PfsFreeZones(*v.volume), before + 303);
  EXPECT_EQ(v.Check(), std::vector<std::string>{});
}

// Two-zone holes: the inode takes the first zone of the first hole and the data its
// second, then two zones a hole (113 extents, 225 zones, fill the inode's slots). The
// continuation takes the first zone of the next hole; the last 5 zones go to a
// two-zone hole, the continuation's leftover zone, and one more two-zone hole.
TEST(PfsExtents, AFileOf116ExtentsCrossesIntoAContinuation) {
  PfsVolumeFixture v({k16M});
  PfsFragment(v, 2);
  const std::string bytes = PfsPattern(230 * kZone - 100, 7);
  ASSERT_EQ(v.Put("/mid", bytes), 0);
  ASSERT_EQ(v.Remount(), 0);
  EXPECT_EQ(v.Get("/mid"), bytes);
  const PfsNode node = v.Node("/mid");
  EXPECT_EQ(node.data.size(), 116u);

  EXPECT_EQ(Field(*v.volume, node, kPfsOffSlotsUsed), 118u);
  EXPECT_EQ(Field(*v.volume, node, kPfsOffDescriptors), 2u);
  EXPECT_EQ(Field(*v.volume, node, kPfsOffZonesUsed), 232u);
  // Rewritten in place, then grown past its zones.
  const std::string longer = PfsPattern(240 * kZone, 9);
  ASSERT_EQ(v.Put("/mid", longer), 0);
  EXPECT_EQ(v.Get("/mid"), longer);
  EXPECT_EQ(v.Check(), std::vector<std::string>{});
}

TEST(PfsExtents, WritesAtOffsetsAndGapsReadAsWritten) {
  PfsVolumeFixture v({0x40000});
  PfsNode node;
  ASSERT_EQ(PfsOpenFile(*v.volume, "/f", FIO_O_RDWR | FIO_O_CREAT, 0666, &node), 0);
  ASSERT_EQ(PfsWriteFile(*v.volume, node, 0, "head", 4), 4);
  ASSERT_EQ(PfsWriteFile(*v.volume, node, 20000, "tail", 4), 4);  // leaves a gap
  ASSERT_EQ(PfsWriteFile(*v.volume, node, 2, "AD", 2), 2);
  ASSERT_EQ(PfsCloseWritten(*v.volume, node), 0);
  std::string expected = "heAD" + std::string(20000 - 4, '\0') + "tail";
  EXPECT_EQ(v.Get("/f"), expected);
  char buffer[10];
  ASSERT_EQ(PfsOpenFile(*v.volume, "/f", FIO_O_RDONLY, 0, &node), 0);
  EXPECT_EQ(PfsReadFile(*v.volume, node, 20002, buffer, sizeof buffer), 2);
  EXPECT_EQ(PfsReadFile(*v.volume, node, 30000, buffer, sizeof buffer), 0);
  // Truncation frees the data zones.
  ASSERT_EQ(PfsOpenFile(*v.volume, "/f", FIO_O_WRONLY | FIO_O_TRUNC, 0, &node), 0);
  EXPECT_EQ(node.size, 0u);
  EXPECT_EQ(PfsFreeZones(*v.volume), 15852u - 1);
  EXPECT_EQ(v.Check(), std::vector<std::string>{"/f: not closed: its size may be wrong"});  // still open
  ASSERT_EQ(PfsCloseWritten(*v.volume, node, false), 0);
  EXPECT_EQ(v.Check(), std::vector<std::string>{});
}

TEST(PfsExtents, AVolumeFullRefusesWritesWhole) {
  PfsVolumeFixture v({k16M});
  const uint64_t free = PfsFreeZones(*v.volume);  // 2048 - 547
  EXPECT_EQ(free, 1501u);
  PfsNode node;
  ASSERT_EQ(PfsOpenFile(*v.volume, "/f", FIO_O_RDWR | FIO_O_CREAT, 0666, &node), 0);
  const std::string tooMuch(1501 * kZone, 'x');
  EXPECT_EQ(PfsWriteFile(*v.volume, node, 0, tooMuch.data(), static_cast<uint32_t>(tooMuch.size())), -IO_ENOSPC);
  EXPECT_EQ(PfsFreeZones(*v.volume), 1500u);
  const std::string fits(1500 * kZone, 'y');
  EXPECT_EQ(PfsWriteFile(*v.volume, node, 0, fits.data(), static_cast<uint32_t>(fits.size())),
            static_cast<int>(fits.size()));
  ASSERT_EQ(PfsCloseWritten(*v.volume, node), 0);
  EXPECT_EQ(PfsFreeZones(*v.volume), 0u);
  EXPECT_EQ(PfsMakeDir(*v.volume, "/d", 0777), -IO_ENOSPC);
  EXPECT_EQ(PfsOpenFile(*v.volume, "/g", FIO_O_RDWR | FIO_O_CREAT, 0666, &node), -IO_ENOSPC);
  EXPECT_EQ(v.Check(), std::vector<std::string>{});
}

// A 256 MB main partition with a 128 MB sub: folders go round the parts.
TEST(PfsExtents, FoldersAndFilesSpreadOverSubPartitions) {
  PfsVolumeFixture v({0x80000, 0x40000});
  for (const char* name : {"/da", "/db", "/dc"}) ASSERT_EQ(PfsMakeDir(*v.volume, name, 0777), 0);
  EXPECT_EQ(v.Node("/da").self, (PfsExtent{2, 1, 1}));
  EXPECT_EQ(v.Node("/da").data[0], (PfsExtent{3, 1, 1}));
  EXPECT_EQ(v.Node("/db").self, (PfsExtent{532, 0, 1}));
  EXPECT_EQ(v.Node("/dc").self, (PfsExtent{4, 1, 1}));
  EXPECT_EQ(Field(*v.volume, v.Node("/"), kPfsOffSubCursor), 1u);
  const std::string bytes = PfsPattern(3 * kZone);
  ASSERT_EQ(v.Put("/da/file", bytes), 0);
  EXPECT_EQ(v.Node("/da/file").self, (PfsExtent{6, 1, 1}));
  ASSERT_EQ(v.Remount(), 0);
  EXPECT_EQ(v.Get("/da/file"), bytes);
  // The sub-partition's sectors hold the inode: zone 6 of part 1.
  EXPECT_EQ(v.disk.Sector(1, 6 * 16)[4], 0x44);
  EXPECT_EQ(v.Check(), std::vector<std::string>{});
}

TEST(PfsExtents, MountGrowsTheVolumeIntoANewSubPartition) {
  PfsVolumeFixture v({0x40000});
  ASSERT_EQ(v.Put("/keep", "kept"), 0);
  const uint64_t before = PfsFreeZones(*v.volume);
  PfsSync(*v.volume);
  v.disk.AddPart(0x80000);  // the partition gained a 256 MB sub
  ASSERT_EQ(v.Remount(true), 0);  // a read-only mount leaves the volume as it is
  EXPECT_EQ(v.volume->parts, 1u);
  ASSERT_EQ(v.Remount(), 0);
  EXPECT_EQ(v.volume->parts, 2u);
  EXPECT_EQ(PfsFreeZones(*v.volume), before + 32768 - 2);
  EXPECT_EQ(v.disk.Sector(0, 0x2000)[0x14], 1);
  EXPECT_EQ(v.disk.Sector(0, 0x2001)[0x14], 1);
  EXPECT_EQ(v.disk.Sector(1, 16)[0], 0x03);  // zone 0 and the bitmap zone
  EXPECT_EQ(v.Get("/keep"), "kept");
  EXPECT_EQ(v.Check(), std::vector<std::string>{});
}

}  // namespace

namespace {

// Writes of every size at every kind of offset (inside a sector, across sectors, zones
// and extents, past the end) on a file spread over one-zone extents agree with the same
// writes on a plain buffer, also after a remount.
TEST(PfsExtents, RandomWritesAgreeWithAPlainBuffer) {
  PfsVolumeFixture v({0x8000});
  PfsFragment(v, 1);
  PfsNode node;
  ASSERT_EQ(PfsOpenFile(*v.volume, "/r", FIO_O_RDWR | FIO_O_CREAT, 0666, &node), 0);
  std::string model;
  uint32_t state = 12345;
  auto next = [&](uint32_t bound) {
    state = state * 1103515245u + 12345u;
    return (state >> 8) % bound;
  };
  for (int round = 0; round < 300; ++round) {
    const uint32_t offset = next(40 * kZone);
    const uint32_t size = round % 10 == 0 ? next(3 * kZone) + 1 : next(1500) + 1;
    const std::string bytes = PfsPattern(size, round + 1);
    ASSERT_EQ(PfsWriteFile(*v.volume, node, offset, bytes.data(), size), static_cast<int>(size)) << round;
    if (model.size() < offset + size) model.resize(offset + size, '\0');
    model.replace(offset, size, bytes);
    if (round % 50 == 49) {
      ASSERT_EQ(PfsCloseWritten(*v.volume, node), 0);
      ASSERT_EQ(v.Remount(), 0);
      ASSERT_EQ(PfsOpenFile(*v.volume, "/r", FIO_O_RDWR, 0, &node), 0);
      ASSERT_EQ(v.Get("/r"), model) << round;
    }
  }
  EXPECT_GT(v.Node("/r").data.size(), 30u);  // the file did cross many extents
  ASSERT_EQ(PfsCloseWritten(*v.volume, node), 0);
  EXPECT_EQ(v.Check(), std::vector<std::string>{});
}

}  // namespace
