/*
 * Checks the text functions behind the browser list against exact strings: names cut to their
 * column, sizes, times, the free-space figure and the help line. Entries are built in memory by a
 * small helper, so no device is read. The help line test also sets the global swapKeys, which the
 * drawing code reads for the button order.
 */
#include "main/browser/screen/browser_draw.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "main/browser/listing/file_list.h"
#include "main/display/ui_strings.h"
#include "main/startup/input.h"

namespace {

FileEntry Entry(const std::string& name, bool folder, uint32_t size = 0) {
  FileEntry e{};
  std::snprintf(e.name, sizeof e.name, "%s", name.c_str());
  e.stats.AttrFile = folder ? 0x8427 : 0x8497;
  e.stats.FileSizeByte = size;
  return e;
}

// The buffer is larger than the widest column, 71 characters and the end mark, so a cut seen in a
// result comes from the column limit and not from the buffer.
std::string NameText(const FileEntry& e, int showMode) {
  char out[128];
  EntryNameText(e, showMode, out, sizeof out);
  return out;
}

TEST(BrowserDraw, NamesAreCutToTheColumnWithATilde) {
  // A name ends before the details column at x 383 (44 characters from x 31), or without
  // details before the scroll bar at x 604 (71 characters).
  const std::string sixty(60, 'n');
  EXPECT_EQ(NameText(Entry(sixty, false), kShowDetails), std::string(43, 'n') + "~");
  // The slash of a folder counts towards the 44 columns: 42 letters, "~" and "/".
  EXPECT_EQ(NameText(Entry(sixty, true), kShowDetails), std::string(42, 'n') + "~/");
  EXPECT_EQ(NameText(Entry(sixty, false), kShowFilename), sixty);
  EXPECT_EQ(NameText(Entry(std::string(44, 'x'), false), kShowDetails), std::string(44, 'x'));
  EXPECT_EQ(NameText(Entry(std::string(45, 'x'), false), kShowDetails), std::string(43, 'x') + "~");
  EXPECT_EQ(NameText(Entry(std::string(71, 'x'), false), kShowFilename), std::string(71, 'x'));
  EXPECT_EQ(NameText(Entry(std::string(90, 'x'), false), kShowFilename), std::string(70, 'x') + "~");
  // ".." is a folder too, but gets no slash.
  EXPECT_EQ(NameText(Entry("..", true), kShowDetails), "..");
  EXPECT_EQ(NameText(Entry("SAVES", true), kShowDetails), "SAVES/");
  EXPECT_EQ(NameText(Entry(std::string(255, 'y'), false), kShowFilename), std::string(70, 'y') + "~");
}

TEST(BrowserDraw, SizesAndTimes) {
  // The unit changes when the number would need a sixth digit, and fractions are dropped: 100000 /
  // 1024 is 97.66 and shows 97KB. 102399999 bytes are still 99999KB, while one byte more makes
  // 100000KB and so moves on to 97MB.
  struct Case {
    uint32_t size;
    const char* text;
  } cases[] = {{0, "    0 B"},          {99999, "99999 B"},        {100000, "   97KB"},
               {102399999, "99999KB"}, {102400000, "   97MB"},     {0xFFFFFFFFu, " 4095MB"}};
  char out[32];
  for (const Case& c : cases) {
    EntrySizeText(Entry("f", false, c.size), true, out, sizeof out);
    EXPECT_STREQ(out, c.text) << c.size;
  }
  EntrySizeText(Entry("f", false, 5), false, out, sizeof out);
  EXPECT_STREQ(out, "----- B");

  FileEntry e = Entry("f", false);
  e.stats._Modify = {0, 5, 4, 3, 2, 1, 2007};
  EntryTimeText(e, true, out, sizeof out);
  EXPECT_STREQ(out, " 2007.01.02 03:04:05");
  // 2263 is 2007 + 256; the expected text still shows 2007.
  e.stats._Modify.Year = 2263;
  EntryTimeText(e, true, out, sizeof out);
  EXPECT_STREQ(out, " 2007.01.02 03:04:05");
  EntryTimeText(e, false, out, sizeof out);
  EXPECT_STREQ(out, " ----.--.-- --:--:--");
}

TEST(BrowserDraw, FreeSpaceFigure) {
  // Here the unit changes at each power of 1024, chosen before rounding: 1048575 bytes are just
  // under 1MB, so they stay in KB and round up to 1024.0. 8126464 bytes are 7.75MB, shown as 7.8.
  struct Case {
    int64_t bytes;
    const char* text;
  } cases[] = {{1023, "[1023B free]"}, {1024, "[1.0KB free]"}, {1048575, "[1024.0KB free]"},
               {1048576, "[1.0MB free]"}, {8126464, "[7.8MB free]"}};
  char out[48];
  for (const Case& c : cases) {
    FreeSpaceText(c.bytes, out, sizeof out);
    EXPECT_STREQ(out, c.text);
  }
}

TEST(BrowserDraw, HelpLinePerModeAndKeys) {
  ResetUiStrings();
  BrowserState state;
  char out[256];
  swapKeys = 0;
  state.mode = 0;
  BrowserHelpLine(state, out, sizeof out);
  // The literals are split after \xFF because a hex escape would take the digit behind it as part
  // of its own number.
  EXPECT_STREQ(out, "\xFF" "0:OK \xFF" "3:Up \xFF" "1:Mark \xFF" "2:RevMark L1:Mode R1:Menu R2:PathPad Sel:Exit");
  swapKeys = 1;
  BrowserHelpLine(state, out, sizeof out);
  EXPECT_STREQ(out, "\xFF" "1:OK \xFF" "3:Up \xFF" "0:Mark \xFF" "2:RevMark L1:Mode R1:Menu R2:PathPad Sel:Exit");
  swapKeys = 0;
  state.mode = 7;
  std::snprintf(state.filter, sizeof state.filter, "cnf");
  BrowserHelpLine(state, out, sizeof out);
  // Square's entry reads from the current filter to the one it switches to, with the extension in
  // capitals.
  EXPECT_STREQ(out, "\xFF" "0:OK \xFF" "1:Cancel \xFF" "3:Up \xFF" "2:CNF->* R2:PathPad");
  std::snprintf(state.filter, sizeof state.filter, "*");
  BrowserHelpLine(state, out, sizeof out);
  EXPECT_STREQ(out, "\xFF" "0:OK \xFF" "1:Cancel \xFF" "3:Up \xFF" "2:*->CNF R2:PathPad");
  state.mode = 9;
  std::snprintf(state.filter, sizeof state.filter, "%s", "");
  BrowserHelpLine(state, out, sizeof out);
  EXPECT_STREQ(out, "\xFF" "0:OK \xFF" "1:Cancel \xFF" "3:Up \xFF" "2:->* R2:PathPad Start:Choose");
}

}  // namespace
