// One browser frame drawn from a state: line colours, icons and marks, the scroll bar,
// the clipboard indicator and the free-space figure.
#include "main/browser/screen/browser_draw.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "main/browser/screen/browser_navigation.h"
#include "main/browser/listing/file_list.h"
#include "tests/support/display_fixture.h"

namespace {

using Kind = DrawLogEntry::Kind;

struct BrowserScreenTest : DisplayFixture {
  std::vector<FileEntry> list = std::vector<FileEntry>(kFileListSize);
  BrowserState state;

  void SetUp() override {
    DisplayFixture::SetUp();
    ResetListingState();
    clipboard.count = 0;
    state.list = list.data();
    std::snprintf(state.path, sizeof state.path, "mass:/");
  }
  void TearDown() override {
    clipboard.count = 0;
    DisplayFixture::TearDown();
  }
  void Fill(int count) {
    for (int i = 0; i < count; ++i) {
      FileEntry& e = list[i];
      e = FileEntry{};
      std::snprintf(e.name, sizeof e.name, i == 0 ? ".." : i % 2 ? "F%03d.ELF" : "D%03d", i);
      e.stats.AttrFile = i == 0 || i % 2 == 0 ? 0x8427 : 0x8497;
    }
    state.count = count;
    UpdateRowGeometry(state);
    ClampScroll(state);
  }
  const std::vector<DrawLogEntry>& Frame() {
    DrawBrowser(state);
    return Present();
  }
  static const DrawLogEntry* GlyphAt(const std::vector<DrawLogEntry>& log, int x, int y) {
    for (const auto& e : log)
      if (e.kind == Kind::Glyph && e.x1 == x && e.y1 == y) return &e;
    return nullptr;
  }
  static bool HasFill(const std::vector<DrawLogEntry>& log, int x1, int y1, int x2, int y2, uint32_t colour) {
    for (const auto& e : log)
      if (e.kind == Kind::Fill && e.x1 == x1 && e.y1 == y1 && e.x2 == x2 && e.y2 == y2 &&
          (e.colour & 0xFFFFFF) == colour)
        return true;
    return false;
  }
};

TEST_F(BrowserScreenTest, LinesIconsAndMarks) {
  Fill(4);
  std::snprintf(list[3].name, sizeof list[3].name, "NOTE.TXT");
  state.cursor = 1;
  state.marks[2] = 1;
  const auto& log = Frame();
  // Cursor line in colour 3, the others in colour 4; names at list left + 4.
  EXPECT_EQ(FindText(log, "F001.ELF")->colour & 0xFFFFFF, GuiColour(3) & 0xFFFFFF);
  EXPECT_EQ(FindText(log, "F001.ELF")->x1, 31);
  EXPECT_EQ(FindText(log, "D002/")->colour & 0xFFFFFF, GuiColour(4) & 0xFFFFFF);
  // Icons at x - 14 and x - 6 (their ink ends left of the name): a program (288/289,
  // colour 6), a marked folder (286/287).
  ASSERT_NE(GlyphAt(log, 17, 72), nullptr);
  EXPECT_EQ(GlyphAt(log, 17, 72)->code, 288);
  EXPECT_EQ(GlyphAt(log, 25, 72)->code, 289);
  EXPECT_EQ(GlyphAt(log, 17, 72)->colour & 0xFFFFFF, GuiColour(6) & 0xFFFFFF);
  EXPECT_EQ(GlyphAt(log, 17, 88)->code, 286);
  EXPECT_EQ(GlyphAt(log, 25, 88)->code, 287);
  EXPECT_EQ(GlyphAt(log, 17, 88)->colour & 0xFFFFFF, GuiColour(5) & 0xFFFFFF);
  EXPECT_EQ(GlyphAt(log, 17, 104)->colour & 0xFFFFFF, GuiColour(7) & 0xFFFFFF);  // another file
  // No scroll bar for four entries, no clipboard, no free space.
  EXPECT_FALSE(HasFill(log, 606, listTopY, 614, listBottomY, 0));
  EXPECT_EQ(FindText(log, "*"), nullptr);

  CurrentSettings().FB_NoIcons = 1;
  const auto& plain = Frame();
  EXPECT_EQ(GlyphAt(plain, 17, 88), nullptr);
  ASSERT_NE(FindText(plain, "*"), nullptr);
  EXPECT_EQ(FindText(plain, "*")->x1, 23);
  EXPECT_EQ(FindText(plain, "*")->y1, 88);
}

TEST_F(BrowserScreenTest, ScrollBarClipboardAndFreeSpace) {
  Fill(kListerRoom + 1);
  state.cursor = 1000;
  ClampScroll(state);
  ASSERT_EQ(state.rows, 22);
  EXPECT_EQ(state.top, 1000 - 22 + 1);
  clipboard.count = 3;
  clipboard.cut = true;
  state.freeSpaceShown = true;
  state.freeSpace = 1536;
  const auto& log = Frame();
  // The bar spans top / count to (top + rows) / count of the list's height.
  const int height = listBottomY - listTopY;
  EXPECT_TRUE(HasFill(log, 606, listTopY + state.top * height / state.count, 614,
                      listTopY + (state.top + 22) * height / state.count, GuiColour(4) & 0xFFFFFF));
  // Cut: a black square with a red one inside.
  EXPECT_TRUE(HasFill(log, 600, 32, 616, 48, 0x000000));
  EXPECT_TRUE(HasFill(log, 604, 36, 612, 44, 0x0000C0));
  ASSERT_NE(FindText(log, "[1.5KB free]"), nullptr);
  clipboard.cut = false;
  EXPECT_TRUE(HasFill(Frame(), 604, 36, 612, 44, 0x00C000));
}

}  // namespace
