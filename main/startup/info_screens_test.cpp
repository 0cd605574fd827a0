#include "main/startup/info_screens.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <string>

#include "main/display/show_font_screen.h"
#include "main/startup/startup.h"
#include "tests/support/display_fixture.h"

namespace {

using Kind = DrawLogEntry::Kind;

// Presses a button after a number of presented frames, recording the frames' logs.
struct ScreenDriver {
  static inline int frames = 0;
  static inline int pressAt = 0;
  static inline std::vector<std::vector<DrawLogEntry>> logs;
  // A press made at frame N is read by the next pass before it presents, so the Debug Info and
  // About screens close with the count still at N.
  static void OnVsync() {
    logs.push_back(GsPresentedLog());
    ++frames;
    if (frames == pressAt) PadStandinPress(0, 0x4000);
    if (frames == pressAt + 1) PadStandinRelease(0, 0x4000);
    ConsoleAdvanceClock(16);
  }
  static void Start(int at) {
    frames = 0;
    pressAt = at;
    logs.clear();
    GsSetVsyncHook(OnVsync);
  }
};

struct InfoScreenTest : DisplayFixture {
  void SetUp() override {
    DisplayFixture::SetUp();
    ASSERT_EQ(SetupPads(), 1);
    std::snprintf(romVersion, sizeof romVersion, "0220EC20060905");
    // Static because keptArgv still points to these texts after SetUp returns.
    static char arg0[] = "mc0:/BOOT/BOOT.ELF";
    static char arg1[] = "-x";
    keptArgc = 2;
    keptArgv[0] = arg0;
    keptArgv[1] = arg1;
    std::snprintf(boot_path, sizeof boot_path, "mc0:/BOOT/BOOT.ELF");
    std::snprintf(KestrelDir, sizeof KestrelDir, "mc0:/BOOT/");
  }
};

TEST_F(InfoScreenTest, DebugInfoRowsAndColoursAndDrawnOnTwoFramesOnly) {
  ScreenDriver::Start(5);
  DebugInfoScreen();
  ASSERT_EQ(ScreenDriver::frames, 5);
  const auto& log = ScreenDriver::logs[1];
  struct Row {
    int row;
    const char* text;
  };
  const Row rows[] = {{0, "Debug Info Screen:"},
                      {2, "rom0:ROMVER == \"0220EC20060905\""},
                      {4, "argc == 2"},
                      {5, "argv[0] == \"mc0:/BOOT/BOOT.ELF\""},
                      {6, "argv[1] == \"-x\""},
                      {7, "boot_path == \"mc0:/BOOT/BOOT.ELF\""},
                      {8, "KestrelDir == \"mc0:/BOOT/\""}};
  for (const Row& r : rows) {
    SCOPED_TRACE(r.text);
    const DrawLogEntry* e = FindText(log, r.text);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->x1, 27 + 4);
    // Rows lie 16 pixels apart from 56 down, so row 5 is expected at 136; the empty rows 1 and 3
    // still take up their space.
    EXPECT_EQ(e->y1, 56 + 16 * r.row);
    EXPECT_EQ(e->colour, 0x000000u);
  }
  EXPECT_EQ(log[0].kind, Kind::Fill);
  EXPECT_EQ(log[0].colour, 0x808080u);
  // Passes after the first two draw nothing new: both buffers keep the screen.
  for (size_t f = 2; f < ScreenDriver::logs.size(); ++f)
    EXPECT_EQ(ScreenDriver::logs[f].size(), ScreenDriver::logs[f % 2].size());
}

TEST_F(InfoScreenTest, AboutScreenClosesOnAnyButton) {
  ScreenDriver::Start(3);
  AboutScreen();
  EXPECT_EQ(ScreenDriver::frames, 3);
  EXPECT_NE(FindText(GsPresentedLog(), "About Kestrel v4.40h (2026-12-20)"), nullptr);
}

TEST_F(InfoScreenTest, FontChartCellsAndTheSecondDrawingOneLineLower) {
  ClearScreen(0x123456);
  DrawFontChart(0);
  const auto& log = Present();
  const int x0 = (640 - 224) / 2, y0 = ((448 - 377) / 2) & ~1;  // 208, 34
  ASSERT_GE(log.size(), 2u);
  EXPECT_EQ((std::array<int, 4>{log[1].x1, log[1].y1, log[1].x2, log[1].y2}),
            (std::array<int, 4>{x0, y0, x0 + 223, y0 + 376}));
  const auto glyphs = OfKind(log, Kind::Glyph);
  // A 16 by 16 table of codes with one heading row and one heading column makes 289 glyphs, logged
  // row by row: index 17 starts the second row, 18 is code 0 and 288 is code 255.
  ASSERT_EQ(glyphs.size(), 17u * 17u);
  EXPECT_EQ(glyphs[0].code, '\\');
  EXPECT_EQ(glyphs[16].code, 'F');
  EXPECT_EQ(glyphs[17].code, '0');
  EXPECT_EQ(glyphs[18].code, 0);
  EXPECT_EQ(glyphs[17 * 16 + 16].code, 255);
  EXPECT_EQ(glyphs[17 * 16 + 16].x1, x0 + 13 * 16 + 4);
  EXPECT_EQ(glyphs[17 * 16 + 16].y1, y0 + 22 * 16 + 5);
  // The screen outside the chart keeps what it showed.
  EXPECT_EQ(Pixel(10, 10), 0x123456u);

  ClearScreen(0x123456);
  DrawFontChart(1);
  EXPECT_EQ(OfKind(Present(), Kind::Glyph)[0].y1, y0 + 5 + 1);
}

TEST_F(InfoScreenTest, ShowFontWaitsForTwoPresses) {
  ScreenDriver::Start(4);
  PadStandinSetReadHook([](int) {});
  struct Second {
    static void OnVsync() {
      ScreenDriver::OnVsync();
      if (ScreenDriver::frames == 8) PadStandinPress(0, 0x2000);
    }
  };
  // Replaces the hook that Start installed, so it has to come after Start; it still calls the
  // first hook to count and log. Cross goes down at frame 4 and up at 5, which makes Circle at
  // frame 8 a separate press.
  GsSetVsyncHook(Second::OnVsync);
  ShowFontScreen();
  EXPECT_GE(ScreenDriver::frames, 8);
  // The buffer shows the first chart and, drawn over it, the one a line lower.
  const auto glyphs = OfKind(GsPresentedLog(), Kind::Glyph);
  ASSERT_EQ(glyphs.size(), 2u * 17u * 17u);
  EXPECT_EQ(glyphs[0].y1, (((448 - 377) / 2) & ~1) + 5);
  EXPECT_EQ(glyphs[17 * 17].y1, (((448 - 377) / 2) & ~1) + 5 + 1);
}

}  // namespace
