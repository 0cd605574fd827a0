#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "main/config/settings.h"
#include "main/config/settings_screens.h"
#include "main/display/screen.h"
#include "tests/support/settings_screen_fixture.h"

namespace {

using ScreenSettingsTest = SettingsScreenFixture;

// Where the cursor stands on an item: a component at its column's centre - 32 on its
// row, a line at menuX.
std::array<int, 2> CursorOf(int item) {
  if (item < 24) return {27 + 68 * (item / 3 + 1) - 32, 56 + 32 + 16 * (item % 3)};
  const int y[] = {112, 136, 152, 176, 200, 216, 232, 256, 280, 296, 320, 336};
  return {27, 56 + y[item - 24]};
}

TEST_F(ScreenSettingsTest, CursorMovesThroughTheGridAndTheGroups) {
  const uint16_t U = kPadUp, D = kPadDown, L = kPadLeft, R = kPadRight;
  struct Case {
    std::vector<uint16_t> presses;
    int item;
  } cases[] = {
      {{}, 0},
      {{U}, 35},
      {{U, D}, 0},
      {{D, D}, 2},
      {{D, D, D}, 24},          // from a blue to the TV mode
      {{D, D, D, U}, 2},        // and back
      {{D, D, D, D}, 25},
      {{L}, 0},                 // the first column has no Left
      {{R}, 3},
      {{R, R, R, R, R, R, R}, 21},
      {{R, R, R, R, R, R, R, R}, 24},     // Right from the last column's red
      {{D, R, R, R, R, R, R, R, R}, 24},  // and from its green
      {{D, D, D, L}, 21},                 // Left from the TV mode: the red of colour 8
      {{D, D, D, R}, 25},
      {{D, D, D, R, D, R}, 27},           // 26 -> the next group
      {{D, D, D, R, R, R}, 28},
      {{D, D, D, R, R, R, D, L}, 27},     // 29 -> the previous group's first
      {{D, D, D, R, R, R, D, D, L}, 27},
      {{D, D, D, R, R, R, R, R, R}, 34},
      {{U, R}, 34},                       // the last group stays on its first
      {{U, U, R}, 34},
      {{U, L}, 32},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "case " << (&c - cases));
    EXPECT_EQ(CursorAfter(c.presses, ScreenSettings), CursorOf(c.item));
  }
}

TEST_F(ScreenSettingsTest, ComponentEditsClearAlphaAndStopAtTheirLimits) {
  Settings& s = CurrentSettings();
  s.GUI_Col[2] = 0xFF000060;  // colour 3 with an alpha byte
  s.GUI_Col[1] = 0x4040FF;    // colour 2's red at the top already
  Drive({kPadRight, kPadRight, kPadCircle,          // red of colour 3: 0x61, alpha gone
         kPadLeft, kPadCircle,                     // red of colour 2 stays 0xFF
         kPadLeft, kPadDown, kPadDown, kPadCircle,  // blue of colour 1
         kPadRight, kPadRight, kPadRight, kPadCross, kPadCross,  // blue of colour 4: stays 0
         kPadTriangle},
        ScreenSettings);
  EXPECT_EQ(s.GUI_Col[2], 0x000061u);
  EXPECT_EQ(s.GUI_Col[1], 0x4040FFu);
  EXPECT_EQ(s.GUI_Col[0], 0x818080u);
  EXPECT_EQ(s.GUI_Col[3], 0x000000u);
}

TEST_F(ScreenSettingsTest, GridAndLinesAreDrawnWhereTheyBelong) {
  CurrentSettings().GUI_Col[4] = 0x00A0B0C0;
  FreshScreen();
  Drive({kPadTriangle}, ScreenSettings);
  const auto& log = PadScript::logs.at(0);
  struct At {
    const char* text;
    int x, y;
  } expected[] = {
      {"Color1", 95 - 24, 56},  {"Backgr", 95 - 24, 72},  {"Color8", 571 - 24, 56},
      {"Graph4", 571 - 24, 72}, {"R:", 27, 88},           {"B:", 27, 120},
      {"80", 95 - 8, 88},       {"C0", 27 + 5 * 68 - 8, 88}, {"A0", 27 + 5 * 68 - 8, 120},
      {"  TV mode: AUTO", 27, 168}, {"  Screen X offset: 632", 27, 192}, {"  Interlace: ON", 27, 232},
      {"  Skin Settings...", 27, 256}, {"  Save Skin CNF...", 27, 288}, {"  Menu Title: NULL", 27, 312},
      {"  Popups Opaque: OFF", 27, 352}, {"  RETURN", 27, 376}, {"  Use Default Screen Settings", 27, 392},
      {"\xFF" "0:Add \xFF" "1:Subtract \xFF" "3:Return", 16, 417},
  };
  for (const At& a : expected) {
    SCOPED_TRACE(a.text);
    const DrawLogEntry* e = FindText(log, a.text);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ((std::array<int, 2>{e->x1, e->y1}), (std::array<int, 2>{a.x, a.y}));
  }
  // The colour's square in the colour itself.
  int squares = 0;
  for (const auto& e : log)
    if (e.kind == DrawLogEntry::Kind::Text && e.bytes == "\xFF" "4" && e.y1 == 136 && e.x1 == 27 + 5 * 68 - 8) {
      EXPECT_EQ(e.colour, 0xA0B0C0u);
      ++squares;
    }
  EXPECT_EQ(squares, 1);
}

TEST_F(ScreenSettingsTest, TvModeInterlaceAndOffsets) {
  Settings& s = CurrentSettings();
  // TV mode twice: NTSC, then PAL with the offsets moved; X offset +1, Y offset -1;
  // interlace off halves Y and adds 1.
  Drive({kPadDown, kPadDown, kPadDown,  // 24
         kPadCircle, kPadCircle, kPadDown, kPadCircle, kPadDown, kPadCross, kPadDown, kPadCircle,
         kPadTriangle},
        ScreenSettings);
  EXPECT_EQ(s.TV_mode, 2);
  EXPECT_EQ(TvModeInForce(), kTvModePal);
  EXPECT_EQ(s.Screen_X, 632 + 20 + 1);
  EXPECT_EQ((50 + 22 - 1) / 2 + 1, s.Screen_Y);
  EXPECT_FALSE(InterlaceInForce());
  // Offsets stop at 0.
  s.Screen_X = 0;
  Drive({kPadDown, kPadDown, kPadDown, kPadDown, kPadCross, kPadTriangle},
        ScreenSettings);
  EXPECT_EQ(s.Screen_X, 0);
}

TEST_F(ScreenSettingsTest, DefaultsKeepTheMenuTitleAndMakeTheTvModeAutomatic) {
  Settings& s = CurrentSettings();
  std::snprintf(s.Menu_Title, kMenuTitleSize, "Mine");
  s.TV_mode = 2;
  s.Screen_Interlace = 0;
  ApplyScreenSettings(true);
  s.GUI_Col[0] = 0x123456;
  s.Popup_Opaque = 1;
  s.Menu_Frame = 0;
  s.Show_Menu = 0;
  s.SKIN_Brightness = 10;
  std::snprintf(s.SKIN_FILE, kPathSize, "mass:/A.JPG");
  std::snprintf(s.GUI_SKIN_FILE, kPathSize, "mass:/B.JPG");
  Drive({kPadUp, kPadCircle, kPadTriangle}, ScreenSettings);
  EXPECT_STREQ(s.Menu_Title, "Mine");
  EXPECT_EQ(s.TV_mode, 0);
  EXPECT_EQ(TvModeInForce(), kTvModeNtsc);
  EXPECT_EQ(s.Screen_Interlace, 1);
  EXPECT_TRUE(InterlaceInForce());
  EXPECT_EQ(s.Screen_X, defaultScreenX);
  EXPECT_EQ(s.Screen_Y, defaultScreenY);
  EXPECT_EQ(std::memcmp(s.GUI_Col, defaultGuiColours, sizeof s.GUI_Col), 0);
  EXPECT_EQ((std::array<int, 4>{s.Popup_Opaque, s.Menu_Frame, s.Show_Menu, s.SKIN_Brightness}),
            (std::array<int, 4>{0, 1, 1, 50}));
  EXPECT_STREQ(s.SKIN_FILE, "");
  EXPECT_STREQ(s.GUI_SKIN_FILE, "");
}

TEST_F(ScreenSettingsTest, MenuTitleEditedClearedAndSwitchesToggled) {
  Settings& s = CurrentSettings();
  const std::vector<uint16_t> toTitle = {kPadUp, kPadUp, kPadUp, kPadUp, kPadUp};  // 35 -> 31
  std::vector<uint16_t> presses = toTitle;
  for (uint16_t b : {kPadCircle, kPadCircle, kPadStart, kPadCircle,  // title "A"
                     kPadDown, kPadCircle, kPadDown, kPadCircle, kPadTriangle})
    presses.push_back(b);
  Drive(presses, ScreenSettings);
  EXPECT_STREQ(s.Menu_Title, "A");
  EXPECT_EQ(s.Menu_Frame, 0);
  EXPECT_EQ(s.Popup_Opaque, 1);
  presses = toTitle;
  presses.push_back(kPadCross);
  presses.push_back(kPadTriangle);
  Drive(presses, ScreenSettings);
  EXPECT_STREQ(s.Menu_Title, "");
}

TEST_F(ScreenSettingsTest, TheSkinFileResultStaysOnTheMessageLineUntilTheNextPress) {
  temp.Write("console/mass/LOOK.CNF", "old");
  // 30 is Save Skin CNF: the picked file's name accepted as it is.
  const std::vector<uint16_t> toSave = {kPadDown, kPadDown, kPadDown, kPadRight, kPadRight,
                                        kPadRight, kPadDown, kPadDown};
  std::vector<uint16_t> presses = toSave;
  for (uint16_t b : {kPadCircle, kPadStart, kPadCircle, kPadTriangle}) presses.push_back(b);
  PickScript::Install({{1, "mass:/LOOK.CNF"}});
  Drive(presses, ScreenSettings);
  const DrawLogEntry* shown = TextStarting(PadScript::logs.back(), "Saved \"mass:/LOOK.CNF\".");
  ASSERT_NE(shown, nullptr);
  EXPECT_EQ(shown->y1, messageY);
  // The next press clears it; a failure is kept alike (the disc cannot be written).
  presses = toSave;
  for (uint16_t b : {kPadCircle, kPadUp, kPadTriangle}) presses.push_back(b);
  PickScript::Install({{1, "mass:/LOOK.CNF"}});
  Drive(presses, ScreenSettings);
  EXPECT_EQ(TextStarting(PadScript::logs.back(), "Saved"), nullptr);
  presses = toSave;
  presses.push_back(kPadCircle);
  presses.push_back(kPadTriangle);
  PickScript::Install({{1, "cdfs:/LOOK.CNF"}});
  Drive(presses, ScreenSettings);
  EXPECT_NE(TextStarting(PadScript::logs.back(), "Failed Saving File \"cdfs:/LOOK.CNF\"."), nullptr);
}

}  // namespace
