// Partition names, part sizes and run tables of installed games, against values worked
// out by hand from the layout (128 MiB = 0x40000 sectors; the main partition's data
// starts 0x2000 sectors in, a sub-partition's 0x800).
#include "iop/gameinfo/game_layout.h"

#include <gtest/gtest.h>

namespace {

TEST(GameLayout, PartitionNamesFollowTheInstallersPattern) {
  const struct {
    const char* startup;
    const char* title;
    const char* name;
  } cases[] = {
      {"SLUS_123.45", "Test CD Game", "PP.SLUS-12345..TEST_CD_GAME"},
      {"SLES_501.23", "Dvd Game: The Sequel!", "PP.SLES-50123..DVD_GAME__THE_SE"},
      {"slus_200.02", "lower case", "PP.SLUS-20002..LOWER_CASE"},
      {"sl1s_1a3.4b", "Odd Startup", "PP.SLXS-10340..ODD_STARTUP"},
      {"SLUS_123.45", "", "PP.SLUS-12345.."},
      {"SLUS_123.45", "\xc3\x9c" "n" "\xc3\xaf" "code & dots...", "PP.SLUS-12345..__N__CODE___DOTS"},
      // Shorter start-up names keep the title (missing characters count as replaced).
      {"MAIN.ELF", "Homebrew", "PP.MAIN-00000..HOMEBREW"},
      {"", "X", "PP.XXXX-00000..X"},
  };
  for (const auto& c : cases) EXPECT_EQ(GamePartitionName(c.startup, c.title), c.name) << c.startup << " " << c.title;
}

TEST(GameLayout, SizesFillTheMainPartitionThenSubPartitions) {
  const struct {
    uint64_t dataSectors;
    uint32_t maxPartition;
    std::vector<uint32_t> sizes;
  } cases[] = {
      {1, 0x200000, {0x40000}},
      {0x40000 - 0x2000, 0x200000, {0x40000}},        // exactly fills 128 MiB
      {0x40000 - 0x2000 + 1, 0x200000, {0x80000}},    // one sector more: 256 MiB
      {0x200000 - 0x2000, 0x200000, {0x200000}},      // a full 1 GiB main partition
      {0x200000 - 0x2000 + 1, 0x200000, {0x200000, 0x40000}},
      // 1088 MiB: 1 GiB main, 68 MiB + 1 MiB in a 128 MiB sub.
      {1088ull * 2048, 0x200000, {0x200000, 0x40000}},
      // 3 GiB on 1 GiB parts: 1020 + 1022 + 1022 MiB hold 3064; the last 8 MiB need one more.
      {3072ull * 2048, 0x200000, {0x200000, 0x200000, 0x200000, 0x40000}},
  };
  for (const auto& c : cases) EXPECT_EQ(GamePartitionSizes(c.dataSectors, c.maxPartition), c.sizes) << c.dataSectors;
  // A header lists at most 64 runs: 64 GiB of data does not fit 1 GiB parts.
  EXPECT_TRUE(GamePartitionSizes(64ull << 21, 0x200000).empty());
  EXPECT_EQ(GamePartitionSizes(63ull << 21, 0x200000).size(), 64u);
}

// The example of a DVD on a 40 GiB disk: main 128 MiB at 0x440000, sub 256 MiB at
// 0x480000, a 309,690,368-byte image (604,864 sectors).
TEST(GameLayout, RunsMatchTheInstallersTable) {
  const std::vector<GameRun> runs = GameRuns({0x440000, 0x480000}, {0x40000, 0x80000}, 604864);
  ASSERT_EQ(runs.size(), 2u);
  EXPECT_EQ(runs[0].offset, 0u);
  EXPECT_EQ(runs[0].start, 0x4420u);
  EXPECT_EQ(runs[0].length, 0x7C000u);
  EXPECT_EQ(runs[1].offset, 248u);
  EXPECT_EQ(runs[1].start, 0x4808u);
  EXPECT_EQ(runs[1].length, 0xAB580u);
  // A part that holds no data is not listed.
  EXPECT_EQ(GameRuns({0x400000, 0x440000}, {0x40000, 0x40000}, 100).size(), 1u);
  // After a 128 MiB main and a 128 MiB sub the offset grows by 248 then 254.
  const std::vector<GameRun> three =
      GameRuns({0x400000, 0x440000, 0x480000}, {0x40000, 0x40000, 0x40000}, 0x40000 * 2);
  ASSERT_EQ(three.size(), 3u);
  EXPECT_EQ(three[2].offset, 502u);
  EXPECT_EQ(three[2].length, (0x40000u * 2 - (0x40000 - 0x2000) - (0x40000 - 0x800)) * 2);
}

}  // namespace
