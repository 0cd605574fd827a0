#include "main/browser/listing/entry_sort.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "main/browser/listing/file_list.h"

namespace {

FileEntry Entry(const char* name, bool folder, const char* title = "", int year = 2020, int second = 0) {
  FileEntry e{};
  std::snprintf(e.name, sizeof e.name, "%s", name);
  std::snprintf(e.title, sizeof e.title, "%s", title);
  e.stats.AttrFile = folder ? 0x8427 : 0x8497;
  e.stats._Modify.Year = static_cast<uint16_t>(year);
  e.stats._Modify.Month = 1;
  e.stats._Modify.Day = 1;
  e.stats._Modify.Sec = static_cast<uint8_t>(second);
  return e;
}

std::vector<std::string> Sorted(std::vector<FileEntry> entries) {
  SortEntries(entries.data(), 0, static_cast<int>(entries.size()) - 1);
  std::vector<std::string> names;
  for (const FileEntry& e : entries) names.push_back(e.name);
  return names;
}

struct EntrySortTest : ::testing::Test {
  void SetUp() override { ResetListingState(); }
};

TEST_F(EntrySortTest, FoldersThenProgramsThenNamesWithoutCase) {
  EXPECT_EQ(Sorted({Entry("B.txt", false), Entry("a.ELF", false), Entry("z", true), Entry("A", true)}),
            (std::vector<std::string>{"A", "z", "a.ELF", "B.txt"}));
  // Programs (any letter case of the extension) before other files, whatever their names.
  EXPECT_EQ(Sorted({Entry("a.txt", false), Entry("Z.ELF", false), Entry("y.elf", false), Entry("ELF", false)}),
            (std::vector<std::string>{"y.elf", "Z.ELF", "a.txt", "ELF"}));
  // Only a-z fold ("a" compares as "A", 0x41), so "_" (0x5F) comes after every letter;
  // bytes above 127 come last.
  EXPECT_EQ(Sorted({Entry("\xE9", false), Entry("_x", false), Entry("ax", false), Entry("AB", false)}),
            (std::vector<std::string>{"AB", "ax", "_x", "\xE9"}));
  // The NUL ends a name: a prefix comes first.
  EXPECT_EQ(Sorted({Entry("abc", false), Entry("ab", false)}), (std::vector<std::string>{"ab", "abc"}));
}

TEST_F(EntrySortTest, TimestampNewestFirstThenName) {
  listing.sortMode = kSortTimestamp;
  listing.timesValid = true;
  EXPECT_EQ(Sorted({Entry("old", false, "", 2001), Entry("b", false, "", 2020), Entry("a", false, "", 2020),
                    Entry("new", false, "", 2020, 1)}),
            (std::vector<std::string>{"new", "a", "b", "old"}));
  // Without valid times the names decide.
  listing.timesValid = false;
  EXPECT_EQ(Sorted({Entry("old", false, "", 2001), Entry("b", false, "", 2020)}),
            (std::vector<std::string>{"b", "old"}));
  // The year is the most significant part of the stamp.
  EXPECT_LT(StampValue(Entry("x", false, "", 2000, 59).stats._Modify),
            StampValue(Entry("x", false, "", 2001, 0).stats._Modify));
}

TEST_F(EntrySortTest, TitlesBeforeUntitledAndCaseKept) {
  listing.sortMode = kSortTitle;
  EXPECT_EQ(Sorted({Entry("n1", true), Entry("n2", true, "beta"), Entry("n3", true, "Zeta"), Entry("a0", true)}),
            (std::vector<std::string>{"n3", "n2", "a0", "n1"}));  // "Z" < "b" without folding
  // In the Timestamp sort titles count only when titles are shown.
  listing.sortMode = kSortTimestamp;
  listing.showMode = kShowDetails;
  EXPECT_EQ(Sorted({Entry("b", true, "A"), Entry("a", true)}), (std::vector<std::string>{"a", "b"}));
  listing.showMode = kShowTitles;
  EXPECT_EQ(Sorted({Entry("b", true, "A"), Entry("a", true)}), (std::vector<std::string>{"b", "a"}));
}

TEST_F(EntrySortTest, NoSortKeepsTheDeviceOrderOfAFullFolder) {
  listing.sortMode = kSortNone;
  std::vector<FileEntry> entries;
  for (int i = 0; i < kListerRoom; ++i) entries.push_back(Entry(std::to_string(kListerRoom - i).c_str(), i % 3 == 0));
  const std::vector<FileEntry> before = entries;
  SortEntries(entries.data(), 0, kListerRoom - 1);
  for (int i = 0; i < kListerRoom; ++i) EXPECT_STREQ(entries[i].name, before[i].name);
  // An already ordered full folder sorts without trouble.
  listing.sortMode = kSortFilename;
  std::vector<FileEntry> ordered;
  for (int i = 0; i < kListerRoom; ++i) {
    char name[8];
    std::snprintf(name, sizeof name, "%05d", i);
    ordered.push_back(Entry(name, false));
  }
  SortEntries(ordered.data(), 0, kListerRoom - 1);
  EXPECT_STREQ(ordered.front().name, "00000");
  EXPECT_STREQ(ordered.back().name, "02045");
}

}  // namespace
