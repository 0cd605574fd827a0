/*
 * Drives the skin screen with scripted pad presses and browser answers, then checks the settings
 * and the logged drawing. Each visit starts with the cursor on item 1, so a press list can be read
 * as a walk through the menu. Circle confirms, Cross clears or lowers, and Triangle leaves. The
 * logs show where the preview, its frame and its caption were drawn.
 */
#include <gtest/gtest.h>

#include <string>

#include "main/config/settings.h"
#include "main/config/settings_screens.h"
#include "main/display/skin.h"
#include "tests/support/jpeg_maker.h"
#include "tests/support/settings_screen_fixture.h"

namespace {

// Adds two single-colour pictures to the common fixture. The base SetUp runs first because the
// files are written through what it prepares.
struct SkinSettingsTest : SettingsScreenFixture {
  void SetUp() override {
    SettingsScreenFixture::SetUp();
    temp.Write("console/mass/SKIN.JPG", MakeJpeg(640, 448, [](int, int) { return 0x3060C0u; }));
    temp.Write("console/mass/GUI.JPG", MakeJpeg(640, 448, [](int, int) { return 0x00C800u; }));
  }
};

TEST_F(SkinSettingsTest, CursorJumpsAndWraps) {
  const uint16_t U = kPadUp, D = kPadDown, L = kPadLeft, R = kPadRight;
  struct Case {
    std::vector<uint16_t> presses;
    int item;
  } cases[] = {{{}, 1},     {{U}, 7},     {{U, D}, 1},  {{L}, 7},   {{D, D, L}, 1},
               {{R}, 7},    {{R, R}, 1},  {{D, R}, 7},  {{U, L}, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "case " << (&c - cases));
    // Rows are 16 apart below 56, so item 1 is expected at 72 and Return, item 7, at 168.
    EXPECT_EQ(CursorAfter(c.presses, SkinSettings), (std::array<int, 2>{27, 56 + 16 * c.item}));
  }
}

TEST_F(SkinSettingsTest, NoPreviewNoBrightnessChangeAndTheEmptyPreviewArea) {
  FreshScreen();
  // The cursor goes to the brightness and two increases are tried. Neither counts, because no
  // picture is loaded.
  Drive({kPadDown, kPadDown, kPadCircle, kPadCircle, kPadTriangle}, SkinSettings);
  EXPECT_EQ(CurrentSettings().SKIN_Brightness, 50);
  const auto& log = PadScript::logs.at(0);
  // The rectangle is the middle half of a 640 by 448 screen, moved down by 60.
  EXPECT_TRUE(HasFill(log, {160, 172, 480, 396}, kBackgroundColour));
  EXPECT_TRUE(HasFill(log, {158, 171, 481, 173}, kFrameColour));  // the frame's top bar
  const DrawLogEntry* caption = FindText(log, "Normal Skin Preview");
  ASSERT_NE(caption, nullptr);
  EXPECT_EQ((std::array<int, 2>{caption->x1, caption->y1}), (std::array<int, 2>{160, 174}));
  EXPECT_NE(FindText(log, "SKIN SETTINGS"), nullptr);
  EXPECT_NE(FindText(log, "  Skin Path: NULL"), nullptr);
  EXPECT_NE(FindText(log, "  GUI Skin Path: NULL"), nullptr);
  EXPECT_NE(FindText(log, "  Brightness: 50"), nullptr);
  // The literals are split after \xFF because a digit directly behind it would be read as part of
  // the hex escape.
  EXPECT_NE(FindText(log, "\xFF" "0:Edit \xFF" "1:Clear \xFF" "3:Return"), nullptr);
}

TEST_F(SkinSettingsTest, PathsAndBrightnessStayOnlyWhenApplied) {
  Settings& s = CurrentSettings();
  // Picked and previewed, brightness raised, but not applied: all undone on leaving.
  PickScript::Install({{1, "mass:SKIN.JPG"}});
  // Circle picks the picture, two Downs reach the brightness, and two more Circles make it 52 on
  // the screen alone. Triangle then leaves without Apply.
  Drive({kPadCircle, kPadDown, kPadDown, kPadCircle, kPadCircle, kPadTriangle}, SkinSettings);
  EXPECT_EQ(PickScript::modes, std::vector<int>{3});
  EXPECT_STREQ(s.SKIN_FILE, "");
  EXPECT_EQ(s.SKIN_Brightness, 50);
  EXPECT_FALSE(skinLoaded);

  // Picked, brightness 52, applied: the skin shows at once.
  PickScript::Install({{1, "mass:SKIN.JPG"}});
  FreshScreen();
  // The same walk, with Up leading from the brightness to Apply before leaving.
  Drive({kPadCircle, kPadDown, kPadDown, kPadCircle, kPadCircle, kPadUp, kPadCircle, kPadTriangle}, SkinSettings);
  EXPECT_STREQ(s.SKIN_FILE, "mass:SKIN.JPG");
  EXPECT_EQ(s.SKIN_Brightness, 52);
  EXPECT_TRUE(skinLoaded);
  EXPECT_FALSE(guiSkinInUse);
  const auto& log = PadScript::logs.back();
  bool previewDrawn = false;
  // Looks for a texture drawn exactly over the preview area; a plain fill there would not count.
  for (const auto& e : log)
    if (e.kind == DrawLogEntry::Kind::Texture && e.x1 == 160 && e.y1 == 172 && e.x2 == 480 && e.y2 == 396)
      previewDrawn = true;
  EXPECT_TRUE(previewDrawn);

  // The GUI skin: picked and cleared is undone; picked and applied stays.
  PickScript::Install({{1, "mass:GUI.JPG"}, {1, "mass:GUI.JPG"}});
  // Four Ups wrap from item 1 to Return and climb on to item 4, the GUI skin path.
  Drive({kPadUp, kPadUp, kPadUp, kPadUp, kPadCircle, kPadTriangle}, SkinSettings);
  EXPECT_STREQ(s.GUI_SKIN_FILE, "");
  Drive({kPadUp, kPadUp, kPadUp, kPadUp, kPadCircle, kPadDown, kPadCircle, kPadTriangle}, SkinSettings);
  EXPECT_STREQ(s.GUI_SKIN_FILE, "mass:GUI.JPG");
  // One script serves both visits, so the list holds a browser call from each.
  EXPECT_EQ(PickScript::modes, (std::vector<int>{4, 4}));
  // Cancel on a path clears it; without Apply the old one comes back.
  Drive({kPadCross, kPadTriangle}, SkinSettings);
  EXPECT_STREQ(s.SKIN_FILE, "mass:SKIN.JPG");
}

TEST_F(SkinSettingsTest, ShowMenuToggles) {
  // Two Ups reach the switch; Down and Circle then leave through the Return line instead of
  // Triangle. The change stays without an Apply.
  Drive({kPadUp, kPadUp, kPadCircle, kPadDown, kPadCircle}, SkinSettings);
  EXPECT_EQ(CurrentSettings().Show_Menu, 0);
}

}  // namespace
