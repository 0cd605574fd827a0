/*
 * Checks the title readers on files built in memory, then the whole path from a folder listing to
 * the titles shown. IconSys and Psu build the inputs, and Title runs one reader over them through
 * a memory source. The last test writes saves to a mass device and lets BuildFileList fill in the
 * titles.
 */
#include "main/browser/listing/game_title.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "main/browser/listing/file_list.h"
#include "main/platform/fileio.h"
#include "tests/support/console_fixture.h"

namespace {

// Runs a reader on bytes; the title, or "<fail>".
std::string Title(int (*reader)(const TitleSource&, char*), const std::string& bytes) {
  MemoryCursor cursor{reinterpret_cast<const uint8_t*>(bytes.data()), static_cast<int64_t>(bytes.size()), 0};
  char title[128];
  // Filled with a non-zero byte, so that a reader that leaves out the NUL or does not empty the
  // title on failure shows up.
  std::memset(title, 'x', sizeof title);
  if (reader(MemoryTitleSource(cursor), title) != 0) {
    EXPECT_EQ(title[0], '\0');
    return "<fail>";
  }
  return title;
}

// size must be at least 192, or replace throws; a title running past size makes the string longer.
std::string IconSys(size_t size, const std::string& title) {
  std::string bytes(size, '\0');
  bytes.replace(0, 4, "PS2D");
  bytes.replace(192, title.size(), title);
  return bytes;
}

void PutWord(std::string& bytes, size_t at, uint32_t value) {
  for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<char>((value >> (8 * i)) & 0xFF);
}

// A .psu: header with the member count, then members (512-byte header, data padded to 1024).
std::string Psu(uint32_t count, const std::vector<std::pair<std::string, std::string>>& members) {
  // The count is separate from the member list, so that a test can make the header claim more
  // members than follow.
  std::string bytes(512, '\0');
  PutWord(bytes, 4, count);
  for (const auto& [name, data] : members) {
    std::string header(512, '\0');
    PutWord(header, 4, static_cast<uint32_t>(data.size()));
    header.replace(64, name.size(), name);
    std::string padded = data;
    // 1500 data bytes grow to 2048, while an empty member adds no data at all.
    padded.resize((data.size() + 1023) / 1024 * 1024, '\0');
    bytes += header + padded;
  }
  return bytes;
}

TEST(GameTitle, IconSysTitleAt192OnlyAbove256Bytes) {
  EXPECT_EQ(Title(TitleFromIconSys, IconSys(964, "My Save")), "My Save");
  EXPECT_EQ(Title(TitleFromIconSys, IconSys(256, "Short")), "<fail>");
  // 257 bytes is the smallest size accepted.
  EXPECT_EQ(Title(TitleFromIconSys, IconSys(257, "Edge")), "Edge");
  // A title that never ends is cut at 64 bytes.
  EXPECT_EQ(Title(TitleFromIconSys, IconSys(964, std::string(200, 'T'))), std::string(64, 'T'));
}

TEST(GameTitle, PsuMembersAreWalkedToIconSys) {
  const std::string icon = IconSys(964, "Psu Title");
  // The walk passes "." without a skip, then skips 2048 bytes for BIG.BIN to reach the icon.sys
  // header.
  EXPECT_EQ(Title(TitleFromPsu, Psu(3, {{".", ""}, {"BIG.BIN", std::string(1500, 'b')}, {"icon.sys", icon}})),
            "Psu Title");
  EXPECT_EQ(Title(TitleFromPsu, Psu(2, {{".", ""}, {"x.bin", "1"}})), "<fail>");
  // A member count of a billion ends at the end of the file.
  EXPECT_EQ(Title(TitleFromPsu, Psu(1000000000, {{"x.bin", "1"}})), "<fail>");
  // A member size far beyond the file.
  std::string huge = Psu(2, {{"x.bin", ""}, {"icon.sys", icon}});
  // Offset 516 is the size field of the first member. 0xFFFFFFFF pads to 4294967296, which 32-bit
  // arithmetic would wrap to 0, and the walk would then find the icon.sys after it.
  PutWord(huge, 512 + 4, 0xFFFFFFFFu);
  EXPECT_EQ(Title(TitleFromPsu, huge), "<fail>");
  // Shorter than the 512-byte archive header.
  EXPECT_EQ(Title(TitleFromPsu, std::string(100, '\0')), "<fail>");
}

TEST(GameTitle, Ps1SaveHeader) {
  std::string save(8192 * 2, '\0');
  save.replace(0, 2, "SC");
  save.replace(4, 9, "PS1 Title");
  EXPECT_EQ(Title(TitleFromPs1Save, save), "PS1 Title");
  EXPECT_EQ(Title(TitleFromPs1Save, save.substr(0, 8192 + 1)), "<fail>");  // not whole blocks
  EXPECT_EQ(Title(TitleFromPs1Save, save.substr(0, 4096)), "<fail>");      // too small
  save[0] = 'X';
  EXPECT_EQ(Title(TitleFromPs1Save, save), "<fail>");
}

struct ReadGameTitleTest : ConsoleFixture {};

TEST_F(ReadGameTitleTest, FromFoldersArchivesAndPs1SavesOnAMass) {
  Write("mass/SAVES/GAME1/icon.sys", IconSys(964, "Folder Title"));
  std::string ps1(8192, '\0');
  ps1.replace(0, 2, "SC");
  ps1.replace(4, 3, "One");
  // There is no icon.sys here, so the title must come from the file named like its folder.
  Write("mass/SAVES/BESLES-1/BESLES-1", ps1);
  // The upper-case extension must still count as "psu".
  Write("mass/SAVES/ARCH.PSU", Psu(2, {{".", ""}, {"icon.sys", IconSys(964, "Archive")}}));
  // Neither icon.sys nor a file called EMPTY exists, so this folder stays without a title.
  Write("mass/SAVES/EMPTY/x", "");
  StartUsbStorage();
  ResetListingState();
  listing.showMode = kShowTitles;
  std::vector<FileEntry> list(kFileListSize);
  const int count = BuildFileList("mass:/SAVES/", "*", list.data(), 0);
  // The four saves take places 1 to 4, after one entry at place 0.
  ASSERT_EQ(count, 5);
  // Sorted by name (titles are shown, not sorted by): folders, then the file.
  EXPECT_STREQ(list[1].name, "BESLES-1");
  EXPECT_STREQ(list[1].title, "One");
  EXPECT_STREQ(list[2].name, "EMPTY");
  EXPECT_STREQ(list[2].title, "");
  EXPECT_STREQ(list[3].title, "Folder Title");
  EXPECT_STREQ(list[4].title, "Archive");
  char title[128];
  // The top of the browser and the partition list are refused before the entry is looked at.
  EXPECT_EQ(ReadGameTitle("", list[1], title), -1);
  EXPECT_EQ(ReadGameTitle("hdd0:/", list[1], title), -1);
}

}  // namespace
