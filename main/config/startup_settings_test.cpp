/*
 * Plays pad presses against the startup screen and checks the settings they leave behind. Each
 * visit begins on item 1, so the helper that builds the press lists counts Downs from there, and
 * the rest of a list is a walk onward. Browser answers are used up in order, one per pick. The
 * language and font tests go through real files in the temporary folder, since their effect shows
 * when they are loaded.
 */
#include <gtest/gtest.h>

#include <string>

#include "main/config/settings.h"
#include "main/config/settings_screens.h"
#include "main/display/ui_strings.h"
#include "tests/support/settings_screen_fixture.h"

namespace {

using StartupSettingsTest = SettingsScreenFixture;

// The presses that bring the cursor from item 1 to item n.
std::vector<uint16_t> To(int item, std::vector<uint16_t> then) {
  // Item n takes n - 1 Downs, so item 1 takes none. The item must not be below 1, as the count
  // would turn into a huge unsigned size.
  std::vector<uint16_t> presses(static_cast<size_t>(item - 1), kPadDown);
  presses.insert(presses.end(), then.begin(), then.end());
  return presses;
}

TEST_F(StartupSettingsTest, CursorWrapsAndJumpsToReturn) {
  // The expected heights follow the screen's layout: item 1 at 80, and Return at 312 with its
  // extra gap of 8.
  struct Case {
    std::vector<uint16_t> presses;
    int y;
  } cases[] = {{{}, 56 + 8 + 16},
               {{kPadUp}, 56 + 8 + 16 * 15 + 8},
               {{kPadUp, kPadDown}, 56 + 24},
               {{kPadDown, kPadLeft}, 56 + 8 + 16 * 15 + 8},
               {{kPadRight, kPadRight}, 56 + 24}};
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "case " << (&c - cases));
    EXPECT_EQ(CursorAfter(c.presses, StartupSettings), (std::array<int, 2>{27, c.y}));
  }
}

TEST_F(StartupSettingsTest, CountersStopAtTheirLowerLimits) {
  Settings& s = CurrentSettings();
  s.Menu_Pages = 2;
  s.Init_Delay = 1;
  s.LK_auto_Timer = 0;
  // The pages go from 2 to 1 and stay there on the second Cross. Three Downs lead to the delay,
  // which goes 1, 0, 0 and then up to 1. The timer is already 0, ignores Cross and is raised
  // twice.
  Drive(To(2, {kPadCross, kPadCross, kPadDown, kPadDown, kPadDown, kPadCross, kPadCross, kPadCircle, kPadDown,
               kPadCross, kPadCircle, kPadCircle, kPadTriangle}),
        StartupSettings);
  EXPECT_EQ(s.Menu_Pages, 1);
  EXPECT_EQ(s.Init_Delay, 1);
  EXPECT_EQ(s.LK_auto_Timer, 2);
}

TEST_F(StartupSettingsTest, TogglesAndThePadMappingLegend) {
  Settings& s = CurrentSettings();
  FreshScreen();
  // Circle is pressed on items 1, 3 and 7, each a toggle that flips once.
  Drive({kPadCircle, kPadDown, kPadDown, kPadCircle, kPadDown, kPadDown, kPadDown, kPadDown, kPadCircle,
         kPadTriangle},
        StartupSettings);
  EXPECT_EQ(s.Init_Reset_IOP, 0);
  EXPECT_EQ(s.GUI_Swap_Keys, 1);
  EXPECT_EQ(s.USBKBD_USED, 0);
  EXPECT_EQ(swapKeys, 0);  // the buttons keep their roles until the next start
  // The first log holds the screen before any press and the last one the state after all three
  // toggles, so the pair shows the legend changing places.
  EXPECT_NE(FindText(PadScript::logs.at(0), "  Pad mapping: \xFF" "0:OK \xFF" "1:CANCEL"), nullptr);
  EXPECT_NE(FindText(PadScript::logs.back(), "  Pad mapping: \xFF" "1:OK \xFF" "0:CANCEL"), nullptr);
  EXPECT_NE(FindText(PadScript::logs.back(), "  Reset IOP: OFF"), nullptr);
  EXPECT_NE(FindText(PadScript::logs.at(0), "\xFF" "0:Change \xFF" "3:Return"), nullptr);
}

TEST_F(StartupSettingsTest, PathsArePickedAndCleared) {
  Settings& s = CurrentSettings();
  // Four answers for four picks. The second is a user leaving the browser, which must leave the
  // keyboard driver empty.
  PickScript::Install({{1, "mass:/DRV/USBD.IRX"},
                       {-1, ""},
                       {1, "mc0:/SYS-CONF/KESTREL.CNF"},
                       {1, "mc1:/BOOT/ESR.ELF"}});
  // The map gets a value beforehand, otherwise clearing it would prove nothing.
  std::snprintf(s.KBDMAP_FILE, kPathSize, "mass:/old.kbd");
  Drive(To(4, {kPadCircle,                                // USBD IRX
               kPadDown, kPadDown, kPadDown, kPadDown, kPadCircle,  // keyboard IRX: the user leaves
               kPadDown, kPadCross,                       // map cleared
               kPadDown, kPadCircle,                      // CNF path: the folder
               kPadDown, kPadDown, kPadDown, kPadDown, kPadCircle,  // ESR
               kPadTriangle}),
        StartupSettings);
  EXPECT_STREQ(s.USBD_FILE, "mass:/DRV/USBD.IRX");
  EXPECT_STREQ(s.USBKBD_FILE, "");
  EXPECT_STREQ(s.KBDMAP_FILE, "");
  EXPECT_STREQ(s.CNF_Path, "mc0:/SYS-CONF/");
  // The pick was on mc1, but the slot number is dropped before the path is stored.
  EXPECT_STREQ(s.LK_Path[kKeyEsr], "mc:/BOOT/ESR.ELF");
  EXPECT_EQ(s.LK_Set[kKeyEsr], 1);
  // Clearing the map opens no browser, so it adds no mode to the list.
  EXPECT_EQ(PickScript::modes, (std::vector<int>{2, 5, 7, 1}));
  // Cancel on the ESR entry clears it and its flag.
  Drive(To(14, {kPadCross, kPadTriangle}), StartupSettings);
  EXPECT_STREQ(s.LK_Path[kKeyEsr], "");
  EXPECT_EQ(s.LK_Set[kKeyEsr], 0);
}

TEST_F(StartupSettingsTest, LanguageTakesEffectAtOnceAndAFailingFontIsCleared) {
  Settings& s = CurrentSettings();
  temp.Write("console/mass/FR.LNG", "lang(83, BackSpace, \"Retour\")\n");
  temp.Write("console/mass/BAD.LNG", "lang(83, x)\n");
  // 200 letters are no valid font, so the load fails and the path just picked is emptied again.
  temp.Write("console/mass/BAD.FNT", std::string(200, 'x'));
  PickScript::Install({{1, "mass:FR.LNG"}, {1, "mass:BAD.FNT"}});
  Drive(To(12, {kPadCircle, kPadDown, kPadCircle, kPadTriangle}), StartupSettings);
  EXPECT_STREQ(s.LANG_FILE, "mass:FR.LNG");
  EXPECT_STREQ(UiString(83), "Retour");
  EXPECT_STREQ(s.FONT_FILE, "");
  EXPECT_EQ(PickScript::modes, (std::vector<int>{12, 13}));
  // A failing language file asks with the report and stays set; Cancel clears it and
  // the English texts come back.
  PickScript::Install({{1, "mass:BAD.LNG"}});
  // The first Circle picks the broken file, the second answers the question about it, and Triangle
  // leaves the screen.
  Drive(To(12, {kPadCircle, kPadCircle, kPadTriangle}), StartupSettings);
  EXPECT_STREQ(s.LANG_FILE, "mass:BAD.LNG");
  EXPECT_NE(std::string(LastLanguageReport()).find("error_id==-6"), std::string::npos);
  bool asked = false;
  // The question is a screen of its own, so every log is searched and not just the last.
  for (const auto& log : PadScript::logs)
    if (TextStarting(log, "LNG loading failed") != nullptr) asked = true;
  EXPECT_TRUE(asked);
  // The French texts are put in force first, so that the return of "BackSpace" can be credited to
  // Cancel.
  std::snprintf(s.LANG_FILE, kPathSize, "mass:FR.LNG");
  LoadLanguage();
  Drive(To(12, {kPadCross, kPadTriangle}), StartupSettings);
  EXPECT_STREQ(s.LANG_FILE, "");
  EXPECT_STREQ(UiString(83), "BackSpace");
}

}  // namespace
