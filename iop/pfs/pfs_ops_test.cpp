#include "iop/pfs/pfs_ops.h"

#include <gtest/gtest.h>

#include "iop/apadisk/apa_header.h"
#include "iop/pfs/pfs_dir.h"
#include "tests/support/pfs_volume_fixture.h"

namespace {

constexpr uint32_t k128M = 0x40000;
constexpr uint32_t kZone = 8192;

uint32_t Field(PfsVolume& volume, const PfsNode& node, uint32_t offset) {
  int rc = 0;
  return ApaGet32(PfsInodeBlock(volume, node, &rc)->bytes + offset);
}

TEST(PfsOps, FilesAndFoldersRoundTripThroughARemount) {
  PfsVolumeFixture v({k128M});
  ASSERT_EQ(PfsMakeDir(*v.volume, "/APPS", 0777), 0);
  ASSERT_EQ(PfsMakeDir(*v.volume, "/APPS/dir", 0777), 0);
  const std::string program = PfsPattern(300000);
  ASSERT_EQ(v.Put("/APPS/dir/X.ELF", program), 0);
  ASSERT_EQ(v.Put("/empty", ""), 0);
  ASSERT_EQ(v.Remount(), 0);
  EXPECT_EQ(v.Get("/APPS/dir/X.ELF"), program);
  EXPECT_EQ(v.Get("APPS//dir/./X.ELF"), program);
  EXPECT_EQ(v.Get("/APPS/dir/../dir/X.ELF"), program);
  EXPECT_EQ(v.Get("/empty"), "");
  EXPECT_EQ(v.List("/"), (std::vector<std::string>{".", "..", "APPS", "empty"}));
  EXPECT_EQ(v.List("/APPS/dir"), (std::vector<std::string>{".", "..", "X.ELF"}));

  // A file written in one pass is one extent: 300,000 bytes take 37 zones.
  const PfsNode file = v.Node("/APPS/dir/X.ELF");
  ASSERT_EQ(file.data.size(), 1u);
  EXPECT_EQ(file.data[0].count, 37u);
  EXPECT_EQ(Field(*v.volume, file, kPfsOffZonesUsed), 38u);
  EXPECT_EQ(Field(*v.volume, file, kPfsOffSlotsUsed), 2u);
  // Fresh values of an empty file and a folder.
  const PfsNode empty = v.Node("/empty");
  EXPECT_EQ(empty.mode, 0x21B6);
  EXPECT_EQ(Field(*v.volume, empty, kPfsOffZonesUsed), 1u);
  const PfsNode dir = v.Node("/APPS");
  EXPECT_EQ(dir.mode, 0x11FF);
  EXPECT_EQ(dir.size, 512u);
  EXPECT_EQ(Field(*v.volume, dir, kPfsOffZonesUsed), 2u);
  // 1 + 37 + 1 (files) and 2 + 2 (folders) zones are gone.
  EXPECT_EQ(PfsFreeZones(*v.volume), 15852u - 39 - 4);
  EXPECT_EQ(v.Check(), std::vector<std::string>{});
}

TEST(PfsOps, ErrorsOfTheNameSpace) {
  PfsVolumeFixture v({k128M});
  ASSERT_EQ(PfsMakeDir(*v.volume, "/d", 0777), 0);
  ASSERT_EQ(v.Put("/d/f", "x"), 0);
  PfsNode node;
  EXPECT_EQ(PfsOpenFile(*v.volume, "/missing", FIO_O_RDONLY, 0, &node), -IO_ENOENT);
  EXPECT_EQ(PfsOpenFile(*v.volume, "/d", FIO_O_RDONLY, 0, &node), -IO_EISDIR);
  EXPECT_EQ(PfsOpenFile(*v.volume, "/d/f/g", FIO_O_RDONLY, 0, &node), -IO_ENOTDIR);
  EXPECT_EQ(PfsOpenFile(*v.volume, "/d/f", FIO_O_WRONLY | FIO_O_CREAT | FIO_O_EXCL, 0666, &node), -IO_EEXIST);
  EXPECT_EQ(PfsMakeDir(*v.volume, "/d", 0777), -IO_EEXIST);
  EXPECT_EQ(PfsMakeDir(*v.volume, "/x/y", 0777), -IO_ENOENT);
  EXPECT_EQ(PfsRemoveDir(*v.volume, "/d"), -IO_ENOTEMPTY);
  EXPECT_EQ(PfsRemoveDir(*v.volume, "/d/f"), -IO_ENOTDIR);
  EXPECT_EQ(PfsRemoveDir(*v.volume, "/"), -IO_EBUSY);
  EXPECT_EQ(PfsRemoveFile(*v.volume, "/d"), -IO_EISDIR);
  EXPECT_EQ(PfsRename(*v.volume, "/d", "/d/inner"), -IO_EINVAL);
  EXPECT_EQ(PfsMakeDir(*v.volume, "/" + std::string(256, 'n'), 0777), -IO_ENAMETOOLONG);
  // Names are compared byte for byte.
  ASSERT_EQ(PfsMakeDir(*v.volume, "/Case", 0777), 0);
  ASSERT_EQ(PfsMakeDir(*v.volume, "/case", 0777), 0);
  EXPECT_EQ(v.Check(), std::vector<std::string>{});
  // Failed calls left nothing behind.
  EXPECT_EQ(PfsFreeZones(*v.volume), 15852u - 2 - 2 - 4);
}

// 255 bytes is the longest name an entry holds; one more is refused.
TEST(PfsOps, NamesOfTheMaximumLengthAreKept) {
  PfsVolumeFixture v({k128M});
  const std::string longest(255, 'n');
  ASSERT_EQ(v.Put("/" + longest, "file"), 0);
  ASSERT_EQ(PfsMakeDir(*v.volume, "/" + std::string(254, 'd') + "D", 0777), 0);
  ASSERT_EQ(PfsRename(*v.volume, "/" + longest, "/" + std::string(255, 'r')), 0);
  EXPECT_EQ(v.Get("/" + std::string(255, 'r')), "file");
  EXPECT_EQ(v.Put("/" + std::string(256, 'n'), "x"), -IO_ENAMETOOLONG);
  EXPECT_EQ(PfsRename(*v.volume, "/" + std::string(255, 'r'), "/" + std::string(256, 'r')), -IO_ENAMETOOLONG);
  ASSERT_EQ(v.Remount(), 0);
  // The renamed entry went back into the room its old name left (the first that fits).
  EXPECT_EQ(v.List("/"), (std::vector<std::string>{".", "..", std::string(255, 'r'), std::string(254, 'd') + "D"}));
  EXPECT_EQ(v.Check(), std::vector<std::string>{});
}

TEST(PfsOps, RenameWithinAndAcrossFolders) {
  PfsVolumeFixture v({k128M});
  ASSERT_EQ(PfsMakeDir(*v.volume, "/d1", 0777), 0);
  ASSERT_EQ(PfsMakeDir(*v.volume, "/d2", 0777), 0);
  ASSERT_EQ(v.Put("/f20000.bin", PfsPattern(20000)), 0);
  ASSERT_EQ(PfsRename(*v.volume, "/f20000.bin", "/g.bin"), 0);
  ASSERT_EQ(PfsRename(*v.volume, "/g.bin", "/d1/h.bin"), 0);
  EXPECT_EQ(v.Get("/d1/h.bin"), PfsPattern(20000));
  // A folder moved to another parent has its ".." rewritten.
  ASSERT_EQ(PfsRename(*v.volume, "/d1", "/d2/d1"), 0);
  const PfsNode moved = v.Node("/d2/d1");
  PfsDirEntry parent;
  ASSERT_EQ(PfsDirLookup(*v.volume, moved, "..", &parent), 0);
  EXPECT_EQ(parent.zone, v.Node("/d2").self.zone);
  EXPECT_EQ(v.Get("/d2/d1/../d1/h.bin"), PfsPattern(20000));
  // Onto an existing file: the old one's zones are freed.
  ASSERT_EQ(v.Put("/a", PfsPattern(50000)), 0);
  ASSERT_EQ(v.Put("/b", "b"), 0);
  const uint64_t before = PfsFreeZones(*v.volume);
  ASSERT_EQ(PfsRename(*v.volume, "/b", "/a"), 0);
  EXPECT_EQ(v.Get("/a"), "b");
  EXPECT_EQ(PfsFreeZones(*v.volume), before + 1 + 7);
  EXPECT_EQ(PfsRename(*v.volume, "/a", "/a"), 0);
  EXPECT_EQ(PfsRename(*v.volume, "/a", "/d2"), -IO_EISDIR);
  // "a" went into the room d1 left behind ".." when it moved.
  EXPECT_EQ(v.List("/"), (std::vector<std::string>{".", "..", "a", "d2"}));
  EXPECT_EQ(v.Check(), std::vector<std::string>{});
}

// The entry rules: a remove merges the entry into the one before it, the next add
// splits it again; the last entry of a chunk that goes takes the chunk with it.
TEST(PfsOps, DirectoryChunksGrowAndShrink) {
  PfsVolumeFixture v({k128M});
  ASSERT_EQ(PfsMakeDir(*v.volume, "/m", 0777), 0);
  // Names of 9 bytes take 20-byte entries: 24 fit in the first chunk after "." and
  // "..", 25 in each further one; 700 entries fill 1 + 28 chunks, the last with one.
  for (int i = 0; i < 700; ++i) ASSERT_EQ(v.Put("/m/e" + std::to_string(1000 + i) + ".txt", ""), 0) << i;
  PfsNode dir = v.Node("/m");
  EXPECT_EQ(dir.size, 29u * 512);
  // 16 chunks to a zone: the 17th went into a second entry zone.
  EXPECT_EQ(Field(*v.volume, dir, kPfsOffZonesUsed), 3u);
  EXPECT_EQ(v.List("/m").size(), 702u);

  ASSERT_EQ(PfsRemoveFile(*v.volume, "/m/e1699.txt"), 0);
  EXPECT_EQ(v.Node("/m").size, 28u * 512);
  EXPECT_EQ(Field(*v.volume, v.Node("/m"), kPfsOffZonesUsed), 3u);  // zones are kept

  ASSERT_EQ(PfsRemoveFile(*v.volume, "/m/e1001.txt"), 0);
  ASSERT_EQ(v.Put("/m/zz", ""), 0);
  const std::vector<std::string> names = v.List("/m");
  ASSERT_GE(names.size(), 5u);
  EXPECT_EQ(std::vector<std::string>(names.begin(), names.begin() + 5),
            (std::vector<std::string>{".", "..", "e1000.txt", "zz", "e1002.txt"}));
  EXPECT_EQ(v.Check(), std::vector<std::string>{});
}

}  // namespace
