/*
 * Drives the screen code against a simulated display and checks layout values, video registers and
 * the log of what was drawn. Most drawing tests queue some shapes, present them and then look up
 * entries in the log by text, kind or position. The settings are changed directly, so
 * ApplyScreenSettings has to follow before a new mode or interlace value counts. The pacing test
 * counts clock reads instead of measuring time.
 */
#include "main/display/screen.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <cstring>

#include "console/devices/gs_standin.h"
#include "main/config/settings.h"
#include "main/display/screen_template.h"
#include "main/display/text.h"
#include "main/startup/startup.h"
#include "tests/support/display_fixture.h"

namespace {

using Kind = DrawLogEntry::Kind;
using ScreenTest = DisplayFixture;

// The list ends at 56 + 352 = 408 for NTSC and 56 + 416 = 472 for PAL. The frame and help line
// then depend on how the mode was reached: 475 and 480 after a change, 476 and 481 after a start
// in PAL.
TEST_F(ScreenTest, LayoutFollowsTvModeAndLaterChangesUseThePlusThreeRule) {
  EXPECT_EQ(screenWidth, 640);
  EXPECT_EQ(screenHeight, 448);
  EXPECT_EQ(listBottomY, 408);
  EXPECT_EQ(frameBottomY, 412);
  EXPECT_EQ(helpLineY, 417);

  Settings& s = CurrentSettings();
  s.TV_mode = 2;
  ApplyScreenSettings(false);
  EXPECT_EQ(screenHeight, 512);
  EXPECT_EQ(listBottomY, 472);
  EXPECT_EQ(frameBottomY, 475);
  EXPECT_EQ(helpLineY, 480);
  EXPECT_EQ(GsFrameHeight(), 512);
  EXPECT_EQ(GsVideo().mode, 3);

  InitScreen(kHardwareModePal);  // a fresh start-up in PAL uses +4 and +9
  EXPECT_EQ(frameBottomY, 476);
  EXPECT_EQ(helpLineY, 481);
}

// The steps build on each other, as each call adjusts the offsets left by the one before, so their
// order cannot be changed without new expected numbers.
TEST_F(ScreenTest, OffsetAdjustmentsForModeAndInterlaceChanges) {
  Settings& s = CurrentSettings();
  s.Screen_X = 632;
  s.Screen_Y = 50;
  s.TV_mode = 2;
  ApplyScreenSettings(true);  // NTSC -> PAL, interlaced
  EXPECT_EQ(s.Screen_X, 652);
  EXPECT_EQ(s.Screen_Y, 72);
  s.TV_mode = 1;
  ApplyScreenSettings(true);
  EXPECT_EQ(s.Screen_X, 632);
  EXPECT_EQ(s.Screen_Y, 50);

  s.Screen_Interlace = 0;
  ApplyScreenSettings(true);
  // 50 / 2 + 1 = 26, as a picture of half the lines needs about half the offset.
  EXPECT_EQ(s.Screen_Y, 26);
  EXPECT_EQ(GsVideo().interlace, 0);
  EXPECT_EQ(GsVideo().ffmd, 1);  // frame mode
  // Display registers: position, magnification 3/0, width 4*640-1, half height - 1.
  const int expected[6] = {632, 26, 3, 0, 2559, 223};
  for (int circuit = 0; circuit < 2; ++circuit)
    for (int i = 0; i < 6; ++i) EXPECT_EQ(GsVideo().display[circuit][i], expected[i]);

  s.TV_mode = 2;  // to PAL while not interlaced: +11
  ApplyScreenSettings(true);
  EXPECT_EQ(s.Screen_Y, 37);
  s.Screen_Interlace = 1;
  ApplyScreenSettings(true);
  // 2 * 37 - 2 = 72, the same value that the direct change to PAL gave with interlace on, so both
  // routes agree.
  EXPECT_EQ(s.Screen_Y, 72);
  EXPECT_EQ(GsVideo().display[0][5], 511);

  // Counts the mode changes so far; the new offset must reach the registers without adding one.
  const int calls = GsVideo().setCrtCalls;
  s.Screen_X = 700;  // an offset alone needs no new video mode
  ApplyScreenSettings(false);
  EXPECT_EQ(GsVideo().setCrtCalls, calls);
  EXPECT_EQ(GsVideo().display[1][0], 700);
}

TEST_F(ScreenTest, TemplateDrawsTitleMessageFrameAndHelpLine) {
  Settings& s = CurrentSettings();
  std::snprintf(s.Menu_Title, sizeof s.Menu_Title, "My Menu");
  ClearScreen(GuiColour(1));
  DrawScreenTemplate("Loaded Config", "\xFF" "0:OK");
  const auto& log = Present();
  ASSERT_FALSE(log.empty());
  EXPECT_EQ(log[0].kind, Kind::Fill);
  // The expected colours are those of the GUI colour numbers: 1 for the background, 2 for the
  // program title and frame, 3 for the message and help line, 4 for the menu title.
  EXPECT_EQ(log[0].colour, 0x808080u);

  const DrawLogEntry* title = FindText(log, "My Menu");
  ASSERT_NE(title, nullptr);
  EXPECT_EQ(title->x1, 16);
  EXPECT_EQ(title->y1, 16);
  EXPECT_EQ(title->colour, 0x000000u);

  const DrawLogEntry* program = FindText(log, kProgramTitle);
  ASSERT_NE(program, nullptr);
  // The program title has 21 bytes, counting its \xFF codes, at 8 pixels each and ends 16 pixels
  // from the right edge.
  EXPECT_EQ(program->x1, 640 - 8 * 21 - 16);
  EXPECT_EQ(program->colour, 0x404040u);

  const DrawLogEntry* message = FindText(log, "Loaded Config");
  ASSERT_NE(message, nullptr);
  EXPECT_EQ(message->y1, 32);
  EXPECT_EQ(message->colour, 0x000060u);
  EXPECT_STREQ(lastMessage, "Loaded Config");

  const DrawLogEntry* help = FindText(log, "\xFF" "0:OK");
  ASSERT_NE(help, nullptr);
  EXPECT_EQ(help->x1, 16);
  EXPECT_EQ(help->y1, 417);

  // The frame: four 2-pixel bars from (16, 50) to (624, 412) in colour 2.
  std::vector<std::array<int, 4>> bars;
  // Colour 2 picks the frame's bars out of the other fills. They are compared in drawing order:
  // top, bottom, left, right.
  for (const auto& e : OfKind(log, Kind::Fill))
    if (e.colour == 0x404040u) bars.push_back({e.x1, e.y1, e.x2, e.y2});
  const std::vector<std::array<int, 4>> expected = {
      {16, 50, 624, 52}, {16, 410, 624, 412}, {16, 50, 18, 412}, {622, 50, 624, 412}};
  EXPECT_EQ(bars, expected);

  s.Menu_Frame = 0;
  ClearScreen(GuiColour(1));
  DrawScreenTemplate("", "");
  // With the frame switched off and the background in colour 1, no fill may use colour 2.
  for (const auto& e : OfKind(Present(), Kind::Fill)) EXPECT_NE(e.colour, 0x404040u);
}

TEST_F(ScreenTest, LastMessageKeepsEightyCharactersAndShowMessagePresents) {
  const std::string longText(100, 'x');
  const uint64_t presents = GsPresentCount();
  ShowMessage(longText.c_str());
  // ShowMessage presents by itself, exactly once, so callers need no present of their own.
  EXPECT_EQ(GsPresentCount(), presents + 1);
  EXPECT_EQ(std::string(lastMessage), std::string(80, 'x'));
  const auto& log = GsPresentedLog();
  ASSERT_GE(log.size(), 2u);
  EXPECT_EQ(log[0].kind, Kind::Fill);
  // The repainted strip runs from messageY - 1 to frameTopY over the full width, which leaves the
  // frame below it untouched.
  EXPECT_EQ((std::array<int, 4>{log[0].x1, log[0].y1, log[0].x2, log[0].y2}),
            (std::array<int, 4>{0, 31, 640, 50}));
  RedrawMessage();
  EXPECT_NE(FindText(GsPresentedLog(), std::string(80, 'x')), nullptr);
}

TEST_F(ScreenTest, ShowMessagePrintsTheWholeTextAndRedrawTheKeptEighty) {
  // 86 characters fit the line at an advance of 7; only the repaint is cut to 80.
  const std::string text = std::string(85, 'y') + "Z";
  ShowMessage(text.c_str());
  EXPECT_NE(FindText(GsPresentedLog(), text), nullptr);
  RedrawMessage();
  EXPECT_NE(FindText(GsPresentedLog(), std::string(80, 'y')), nullptr);
}

TEST_F(ScreenTest, WithoutInterlaceOddTopsMoveUpOneLine) {
  Settings& s = CurrentSettings();
  s.Screen_Interlace = 0;
  ApplyScreenSettings(false);
  ClearScreen(GuiColour(1));
  DrawFrame(10, 21, 50, 41, 0x0000FF);
  FillRect(0x00FF00, 100, 33, 110, 40);
  FillRect(0x00FF00, 200, 34, 210, 40);
  const auto fills = OfKind(Present(), Kind::Fill);
  // One background fill, four bars of the frame and two rectangles, so indexes 1 to 4 are the
  // frame and 5 and 6 the rectangles.
  ASSERT_EQ(fills.size(), 7u);
  EXPECT_EQ(fills[1].y1, 20);  // the frame moved up as a whole
  EXPECT_EQ(fills[2].y2, 40);
  EXPECT_EQ(fills[5].y1, 32);
  EXPECT_EQ(fills[5].y2, 39);
  // An even top stays where it is, even without interlace.
  EXPECT_EQ(fills[6].y1, 34);
}

TEST_F(ScreenTest, FramesWithTextAreSpacedFiveMilliseconds) {
  // The clock stands still here, so a wait runs to its limit of 10001 clock reads.
  const auto readsOfPresent = [] {
    // Measures a present by how often it reads the clock: one read stamps the time and the waiting
    // loop adds the rest.
    const uint64_t before = TimerStandinCountReads();
    PresentScreen();
    return TimerStandinCountReads() - before;
  };
  FillRect(0x123456, 0, 0, 10, 10);
  // Presents once without checking, so that a flag left by earlier drawing cannot affect the next
  // count.
  readsOfPresent();
  EXPECT_LE(readsOfPresent(), 2u);  // the previous frame had only fills: no wait
  PrintText("text", 16, 100, 0, true);
  readsOfPresent();                 // this frame's flag becomes the previous one's
  EXPECT_GE(readsOfPresent(), 10001u);
  DrawFrame(0, 0, 20, 20, 0);
  readsOfPresent();
  // The first read in the loop already sees the 5 ms and ends the wait, which makes two reads with
  // the time stamp.
  ConsoleAdvanceClock(5);  // 5 ms since the last present: no wait
  EXPECT_LE(readsOfPresent(), 2u);
}

TEST_F(ScreenTest, BrightnessColourTable) {
  struct Case {
    int brightness;
    uint64_t level;
  };
  // The values from 0 to 100 follow the formula, such as 75: 192 - 16 = 176. The last two lie
  // outside the range and show the limits: 200 would give 416 and is held at 240.
  for (const Case& c : {Case{0, 32}, Case{50, 128}, Case{100, 224}, Case{25, 80}, Case{75, 176},
                        Case{-50, 16}, Case{200, 240}}) {
    SCOPED_TRACE(c.brightness);
    const uint64_t colour = BrightnessColour(c.brightness);
    EXPECT_EQ(colour & 0xFF, c.level);
    EXPECT_EQ((colour >> 8) & 0xFF, c.level);
    EXPECT_EQ((colour >> 16) & 0xFF, c.level);
    // The fourth byte is the alpha value, which brightness must not change.
    EXPECT_EQ((colour >> 24) & 0xFF, 0x80u);
  }
}

}  // namespace
