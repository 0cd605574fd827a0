#include <gtest/gtest.h>

#include "iop/pfs/pfs_dir.h"
#include "tests/support/pfs_volume_fixture.h"

namespace {

constexpr uint32_t kLog = 0x2020;      // log zone 514 of a 128 MB volume
constexpr uint32_t kEntries = 0x2130;  // the root's entry chunk (zone 531)

// A pending transaction of one entry, written by hand: the root's chunk with a third
// entry "x" at offset 24 (".." cut to 12 bytes), its copy at log sector 2.
void PendingJournal(PfsMemoryDisk& disk, bool goodChecksum) {
  disk.Poke(0, kLog + 2, 0, {0x12, 0x02, 0, 0, 0, 0x01, 0x0c, 0x10, '.', 0, 0, 0,  //
                             0x12, 0x02, 0, 0, 0, 0x02, 0x0c, 0x10, '.', '.', 0, 0,   //
                             0x12, 0x02, 0, 0, 0, 0x01, 0xe8, 0x11, 'x'});
  // Entry (0x2130, sub 0, copy at 2): the checksum is the low half of 0x2130 + 0x20000.
  const uint8_t sum = goodChecksum ? 0x30 : 0x31;
  disk.Poke(0, kLog, 0, {0x4c, 0x53, 0x46, 0x50, 0x01, 0x00, sum, 0x21, 0x30, 0x21, 0, 0, 0, 0, 0x02, 0x00});
}

TEST(PfsJournal, APendingTransactionIsReplayedBeforeAnythingIsRead) {
  PfsVolumeFixture v({0x40000});
  PendingJournal(v.disk, true);
  ASSERT_EQ(v.Remount(), 0);
  EXPECT_EQ(v.List("/"), (std::vector<std::string>{".", "..", "x"}));
  EXPECT_EQ(v.disk.Sector(0, kEntries)[32], 'x');
  // The header is empty again: magic, then zeros.
  const auto header = v.disk.Sector(0, kLog);
  EXPECT_EQ(header[0], 0x4c);
  for (size_t i = 4; i < 16; ++i) EXPECT_EQ(header[i], 0) << i;
}

// A valid header of one entry (target sector, sub 0, copy at `copy` sectors into the
// log); its checksum is the low half of sector + (copy << 16).
void OneEntry(PfsMemoryDisk& disk, uint32_t sector, uint16_t copy) {
  const uint32_t sum = sector + (static_cast<uint32_t>(copy) << 16);
  disk.Poke(0, kLog, 0,
            {0x4c, 0x53, 0x46, 0x50, 0x01, 0x00, static_cast<uint8_t>(sum), static_cast<uint8_t>(sum >> 8),
             static_cast<uint8_t>(sector), static_cast<uint8_t>(sector >> 8), static_cast<uint8_t>(sector >> 16), 0,
             0, 0, static_cast<uint8_t>(copy), static_cast<uint8_t>(copy >> 8)});
}

// Entries whose copy lies past the log (256 sectors: the root inode follows it) or whose
// target is the APA area or the superblock zone are skipped, not followed.
TEST(PfsJournal, EntriesOutsideTheLogOrOverTheSuperblockAreSkipped) {
  const struct {
    const char* name;
    uint32_t target;
    uint16_t copy;
  } cases[] = {
      {"copy past the log", kEntries, 256},
      {"copy half past the log", kEntries, 255},
      {"target the superblock", 0x2000, 2},
      {"target the superblock zone's last block", 0x200E, 2},
      {"target the APA area", 8, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    PfsVolumeFixture v({0x40000});
    PfsSync(*v.volume);
    v.disk.Poke(0, kLog + 2, 0, {0xDE, 0xAD, 0xBE, 0xEF});  // a copy that would break any target
    OneEntry(v.disk, c.target, c.copy);
    const auto super = v.disk.Sector(0, 0x2000);
    const auto area = v.disk.Sector(0, 8);
    ASSERT_EQ(v.Remount(), 0);
    EXPECT_EQ(v.disk.Sector(0, 0x2000), super);
    EXPECT_EQ(v.disk.Sector(0, 8), area);
    EXPECT_EQ(v.List("/"), (std::vector<std::string>{".", ".."}));
    EXPECT_EQ(v.Check(), std::vector<std::string>{});
    EXPECT_EQ(v.disk.Sector(0, kLog)[4], 0);  // reset all the same
  }
  // The same header with a copy inside the log and a sound target is followed.
  PfsVolumeFixture v({0x40000});
  PfsSync(*v.volume);
  PendingJournal(v.disk, true);
  OneEntry(v.disk, kEntries, 2);
  ASSERT_EQ(v.Remount(), 0);
  EXPECT_EQ(v.List("/"), (std::vector<std::string>{".", "..", "x"}));
}

TEST(PfsJournal, AnInvalidHeaderIsResetNotReplayed) {
  PfsVolumeFixture v({0x40000});
  PendingJournal(v.disk, false);
  ASSERT_EQ(v.Remount(), 0);
  EXPECT_EQ(v.List("/"), (std::vector<std::string>{".", ".."}));
  EXPECT_EQ(v.disk.Sector(0, kLog)[4], 0);
}

TEST(PfsJournal, AReadOnlyMountReplaysInMemoryOnly) {
  PfsVolumeFixture v({0x40000});
  PfsSync(*v.volume);
  PendingJournal(v.disk, true);
  const PfsMemoryDisk before = v.disk;
  ASSERT_EQ(v.Remount(true), 0);
  EXPECT_EQ(v.List("/"), (std::vector<std::string>{".", "..", "x"}));
  EXPECT_TRUE(v.disk.SameBytes(before));
}

// A transaction writes the copies, the header, the blocks in place and the empty
// header, in that order: a cut after the header leaves a journal the next mount
// completes.
TEST(PfsJournal, ACommitCutAfterItsHeaderIsCompletedAtMount) {
  PfsVolumeFixture v({0x40000});
  PfsSync(*v.volume);
  // mkdir: the copies (1 write), the header's halves (2), then the blocks in place.
  v.disk.failAfter = v.disk.writes + 3;
  EXPECT_LT(PfsMakeDir(*v.volume, "/d", 0777), 0);
  EXPECT_EQ(v.disk.Sector(0, kLog)[0], 0x4c);
  EXPECT_GT(v.disk.Sector(0, kLog)[4], 0);  // a header with entries is on disk
  v.disk.failAfter = UINT64_MAX;
  v.volume.reset();
  ASSERT_EQ(v.Remount(), 0);
  EXPECT_EQ(v.List("/"), (std::vector<std::string>{".", "..", "d"}));
  EXPECT_EQ(v.List("/d"), (std::vector<std::string>{".", ".."}));
  EXPECT_EQ(v.Check(), std::vector<std::string>{});
}

}  // namespace
