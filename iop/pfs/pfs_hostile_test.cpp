// Damaged and hostile volumes: every case gives -5 (or a clean refusal) for what is
// damaged, never a hang, a read outside the partition or a crash, and the check names
// the damage.
#include <gtest/gtest.h>

#include "iop/pfs/pfs_dir.h"
#include "tests/support/pfs_volume_fixture.h"

namespace {

constexpr uint32_t k128M = 0x40000;
constexpr uint32_t kRootSector = 0x2120;  // zone 530
constexpr uint32_t kFirstFile = 532 * 16;  // the first file of a fresh root

uint32_t Word(const std::array<uint8_t, 512>& s, size_t at) {
  return s[at] | s[at + 1] << 8 | s[at + 2] << 16 | static_cast<uint32_t>(s[at + 3]) << 24;
}

// Changes a word of a descriptor and puts its checksum right again (the sum of the
// words 1 to 255 over its two sectors), so that only the change itself is hostile.
void PatchDescriptor(PfsMemoryDisk& disk, uint32_t sector, uint32_t offset, uint32_t value) {
  const uint32_t inSector = offset / 512;
  const uint32_t at = offset % 512;
  disk.Poke(0, sector + inSector, at,
            {static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8), static_cast<uint8_t>(value >> 16),
             static_cast<uint8_t>(value >> 24)});
  uint32_t sum = 0;
  for (uint32_t s = 0; s < 2; ++s) {
    const auto bytes = disk.Sector(0, sector + s);
    for (size_t i = s == 0 ? 4 : 0; i < 512; i += 4) sum += Word(bytes, i);
  }
  disk.Poke(0, sector, 0,
            {static_cast<uint8_t>(sum), static_cast<uint8_t>(sum >> 8), static_cast<uint8_t>(sum >> 16),
             static_cast<uint8_t>(sum >> 24)});
}

bool Mentions(const std::vector<std::string>& problems, const std::string& text) {
  for (const std::string& p : problems)
    if (p.find(text) != std::string::npos) return true;
  return false;
}

TEST(PfsHostile, SuperblockChecksRefuseTheMount) {
  const struct {
    const char* name;
    uint32_t offset;
    std::initializer_list<uint8_t> bytes;
  } cases[] = {
      {"magic", 0x00, {0x00, 0x00}},
      {"version 4", 0x04, {0x04}},
      {"zone size 0x3000", 0x10, {0x00, 0x30}},
      {"more subs than the partition", 0x14, {0x01}},
      {"log past the partition", 0x18, {0xFF, 0xFF, 0x00}},
      {"root past the partition", 0x20, {0xFF, 0xFF, 0x01}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    PfsVolumeFixture v({k128M});
    PfsSync(*v.volume);
    v.disk.Poke(0, 0x2000, c.offset, c.bytes);
    EXPECT_EQ(v.Remount(), -IO_EIO);
  }
  // Version 2 and a damaged backup copy are accepted.
  PfsVolumeFixture v({k128M});
  v.disk.Poke(0, 0x2000, 0x04, {0x02});
  v.disk.Poke(0, 0x2001, 0x00, {0x00});
  EXPECT_EQ(v.Remount(), 0);
  EXPECT_TRUE(Mentions(v.Check(), "backup copy differs"));
}

TEST(PfsHostile, DamagedInodesGiveAnErrorForThatObjectOnly) {
  const struct {
    const char* name;
    uint32_t offset;
    uint32_t value;
    bool reseal;
  } cases[] = {
      {"bad checksum", 0x100, 0x12345678, false},
      {"extent past the partition", 0x030, 16380, true},  // slot 1: zone 16380, count 1 from the old bytes
      {"size past the extents", 0x3D8, 10 << 20, true},
      {"extent over the bitmap and log", 0x030, 513, true},
      {"slot count past the chain", 0x3E4, 500, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    PfsVolumeFixture v({k128M});
    ASSERT_EQ(v.Put("/bad", PfsPattern(20000)), 0);
    ASSERT_EQ(v.Put("/good", "fine"), 0);
    PfsSync(*v.volume);
    if (c.offset == 0x030) PatchDescriptor(v.disk, kFirstFile, 0x034, 0x00640000);  // count 100
    if (c.reseal)
      PatchDescriptor(v.disk, kFirstFile, c.offset, c.value);
    else
      v.disk.Poke(0, kFirstFile, c.offset, {0x5A});
    ASSERT_EQ(v.Remount(), 0);
    EXPECT_EQ(v.Get("/bad"), "<-5>");
    EXPECT_EQ(v.Get("/good"), "fine");
    EXPECT_EQ(PfsRemoveFile(*v.volume, "/bad"), -IO_EIO);
    EXPECT_EQ(v.List("/"), (std::vector<std::string>{".", "..", "bad", "good"}));
    EXPECT_TRUE(Mentions(v.Check(), "/bad: damaged inode at zone 532 of part 0"));
    // Writing elsewhere still works and touches nothing of the damaged file.
    ASSERT_EQ(v.Put("/more", PfsPattern(9000)), 0);
    EXPECT_EQ(v.Get("/more"), PfsPattern(9000));
  }
}

// An inode naming zones the bitmap has free (a stale or forged one) can be read and
// removed, but is not written: those zones may go to another file.
TEST(PfsHostile, AnInodeOverFreeZonesIsNotWritten) {
  PfsVolumeFixture v({k128M});
  ASSERT_EQ(v.Put("/bad", PfsPattern(20000)), 0);
  PfsSync(*v.volume);
  PatchDescriptor(v.disk, kFirstFile, 0x030, 5000);  // slot 1: zones 5000 to 5002, all free
  ASSERT_EQ(v.Remount(), 0);
  EXPECT_EQ(v.Get("/bad").size(), 20000u);
  PfsNode node;
  EXPECT_EQ(PfsOpenFile(*v.volume, "/bad", FIO_O_WRONLY, 0, &node), -IO_EIO);
  EXPECT_EQ(PfsOpenFile(*v.volume, "/bad", FIO_O_WRONLY | FIO_O_TRUNC, 0, &node), -IO_EIO);
  EXPECT_TRUE(Mentions(v.Check(), "zone 5000 of part 0 is in use but marked free"));
  EXPECT_EQ(PfsRemoveFile(*v.volume, "/bad"), 0);
  EXPECT_EQ(PfsZoneUsed(*v.volume, 0, 5000), false);
}

TEST(PfsHostile, ARootWithABadChecksumRefusesTheMount) {
  PfsVolumeFixture v({k128M});
  PfsSync(*v.volume);
  v.disk.Poke(0, kRootSector, 0, {0x00});
  EXPECT_EQ(v.Remount(), -IO_EIO);
}

// A continuation whose next link points back at itself: the chain is cut with -5.
TEST(PfsHostile, ALoopInTheContinuationChainEnds) {
  PfsVolumeFixture v({0x8000});
  PfsFragment(v, 1);
  ASSERT_EQ(v.Put("/big", PfsPattern(300 * 8192)), 0);
  const PfsNode node = v.Node("/big");
  ASSERT_EQ(node.descriptors.size(), 3u);
  PfsSync(*v.volume);
  const uint32_t second = node.descriptors[1].zone * 16;
  PatchDescriptor(v.disk, second, 0x010, node.descriptors[1].zone);
  ASSERT_EQ(v.Remount(), 0);
  EXPECT_EQ(v.Get("/big"), "<-5>");
  EXPECT_TRUE(Mentions(v.Check(), "/big: damaged inode"));
}

TEST(PfsHostile, FolderLoopsAndBrokenEntriesDoNotHang) {
  PfsVolumeFixture v({k128M});
  ASSERT_EQ(PfsMakeDir(*v.volume, "/d", 0777), 0);  // inode 532, entries 533
  ASSERT_EQ(v.Put("/d/f", "f"), 0);
  PfsSync(*v.volume);
  // /d gets an entry "up" naming the root, after "f" (cut to 12 bytes): a loop.
  v.disk.Poke(0, 533 * 16, 24 + 6, {0x0c, 0x20});
  v.disk.Poke(0, 533 * 16, 36, {0x12, 0x02, 0, 0, 0, 0x02, 0xdc, 0x11, 'u', 'p'});
  ASSERT_EQ(v.Remount(), 0);
  EXPECT_EQ(v.Get("/d/up/d/up/d/f"), "f");
  EXPECT_TRUE(Mentions(v.Check(), "/d/up: the object is reached twice"));
  EXPECT_EQ(PfsRename(*v.volume, "/d", "/d/up/d/inner"), -IO_EINVAL);

  // A name that runs past its entry: the lookup stops there, the check names it.
  PfsSync(*v.volume);
  v.disk.Poke(0, 533 * 16, 36, {0x12, 0x02, 0, 0, 0, 0xC8, 0x0c, 0x10, 'u', 'p'});
  ASSERT_EQ(v.Remount(), 0);
  EXPECT_EQ(v.List("/d").size(), 2u + 1u);  // ".", "..", "f" (before the broken entry)
  EXPECT_TRUE(Mentions(v.Check(), "/d: chunk 0 has an entry that breaks the layout"));
}

// Two entries of one name (the second entry's name patched from "b" to "a").
TEST(PfsHostile, TheCheckNamesANameThatAppearsTwice) {
  PfsVolumeFixture v({k128M});
  ASSERT_EQ(v.Put("/a", "first"), 0);
  ASSERT_EQ(v.Put("/b", "second"), 0);
  PfsSync(*v.volume);
  ASSERT_EQ(v.disk.Sector(0, 0x2130)[36 + 8], 'b');  // "a" at 24 (12 bytes), "b" at 36
  v.disk.Poke(0, 0x2130, 36 + 8, {'a'});
  ASSERT_EQ(v.Remount(), 0);
  EXPECT_EQ(v.Check(), std::vector<std::string>{"/a: the name appears twice"});
}

// An entry naming an inode outside the partition gives -5, not a read past its end.
TEST(PfsHostile, EntriesPointingOutsideThePartition) {
  PfsVolumeFixture v({k128M});
  PfsSync(*v.volume);
  v.disk.Poke(0, 0x2130, 12, {0x12, 0x02, 0, 0, 0, 0x02, 0x0c, 0x10, '.', '.', 0, 0,
                              0xFF, 0xFF, 0xFF, 0x00, 0, 0x01, 0xe8, 0x21, 'x'});
  ASSERT_EQ(v.Remount(), 0);
  EXPECT_EQ(v.Get("/x"), "<-5>");
  v.disk.Poke(0, 0x2130, 24, {0x00, 0x01, 0, 0, 0x07});  // sub 7 of a volume without subs
  ASSERT_EQ(v.Remount(), 0);
  EXPECT_EQ(v.Get("/x"), "<-5>");
}

}  // namespace
