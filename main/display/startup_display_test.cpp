/*
 * Runs the whole display start-up with a language file, a GUI skin and a missing font file, then
 * checks the resulting globals and the first presented frame. A second test empties the paths and
 * checks that applying the configuration again undoes the language and the skin.
 */
#include "main/display/startup_display.h"

#include <gtest/gtest.h>

#include <cstdio>

#include "main/config/config_pages.h"
#include "main/config/settings.h"
#include "main/display/ui_strings.h"
#include "tests/support/display_fixture.h"
#include "tests/support/jpeg_maker.h"

namespace {

struct StartupDisplayTest : DisplayFixture {
  void SetUp() override {
    DisplayFixture::SetUp();
    // Replaces string 46 only, giving the tests one text to recognise the loaded language by.
    temp.Write("console/mass/LANG.LNG", "lang(46,L,\"Geladen\")\n");
    temp.Write("console/mass/GUI.JPG", MakeJpeg(640, 512, [](int, int) { return 0x2040A0u; }));
    Settings& s = CurrentSettings();
    std::snprintf(s.LANG_FILE, kPathSize, "mass:LANG.LNG");
    std::snprintf(s.GUI_SKIN_FILE, kPathSize, "mass:GUI.JPG");
    // The missing font must not keep the later skin load from happening.
    std::snprintf(s.FONT_FILE, kPathSize, "mass:MISSING.FNT");
  }
  void TearDown() override {
    FreeLanguage();
    DisplayFixture::TearDown();
  }
};

TEST_F(StartupDisplayTest, ScreenLanguageFontAndGuiSkinForTheTvMode) {
  CurrentSettings().TV_mode = 2;
  StartupDisplay(kTvModePal);
  EXPECT_EQ(screenHeight, 512);
  EXPECT_EQ(helpLineY, 481);  // a first set-up: + 9
  EXPECT_STREQ(UiString(46), "Geladen");
  EXPECT_TRUE(guiSkinInUse);
  EXPECT_TRUE(skinLoaded);
  PresentScreen();
  ASSERT_FALSE(GsPresentedLog().empty());
  EXPECT_EQ(GsPresentedLog()[0].kind, DrawLogEntry::Kind::Texture);  // cleared to the skin
}

TEST_F(StartupDisplayTest, AConfigurationPageBringsItsLanguageAndSkin) {
  StartupDisplay(kTvModeNtsc);
  Settings& s = CurrentSettings();
  s.LANG_FILE[0] = '\0';
  s.GUI_SKIN_FILE[0] = '\0';
  // With both paths empty, string 46 returns to its built-in text and no skin stays loaded.
  ApplyDisplayAfterConfigRead();
  EXPECT_STREQ(UiString(46), "Loaded Config");
  EXPECT_FALSE(guiSkinInUse);
  EXPECT_FALSE(skinLoaded);
}

}  // namespace
