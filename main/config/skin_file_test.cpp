/*
 * Tests skin files through a temporary folder that stands for the console's devices. The direct
 * tests write or read a file and compare both the text and the current settings. The dialog tests
 * script the browser's answers and, where a name is typed, the pad presses, then check the message
 * line and the file left behind. PickScript also records the browser mode of each call, which
 * shows that the dialog asked for the right kind of file.
 */
#include "main/config/skin_file.h"

#include <gtest/gtest.h>

#include <string>

#include "main/config/settings.h"
#include "main/display/screen.h"
#include "main/display/screen_template.h"
#include "main/display/skin.h"
#include "tests/support/fake_device.h"
#include "tests/support/settings_screen_fixture.h"

namespace {

using SkinFileTest = SettingsScreenFixture;

// The exact text expected from the default settings, with CRLF line ends. It changes whenever a
// default, the order of the entries or their format changes. The tests subtract 1 from its size to
// leave out the terminating zero.
const char kDefaultGuiBlock[] =
    "GUI_Col_1_ABGR = 00808080\r\nGUI_Col_2_ABGR = 00404040\r\nGUI_Col_3_ABGR = 00000060\r\n"
    "GUI_Col_4_ABGR = 00000000\r\nGUI_Col_5_ABGR = 00006060\r\nGUI_Col_6_ABGR = 00006000\r\n"
    "GUI_Col_7_ABGR = 00E0E0E0\r\nGUI_Col_8_ABGR = 00000000\r\nSKIN_FILE = \r\nGUI_SKIN_FILE = \r\n"
    "SKIN_Brightness = 50\r\nTV_mode = 0\r\nScreen_Interlace = 1\r\nScreen_X = 632\r\nScreen_Y = 50\r\n"
    "Popup_Opaque = 0\r\nMenu_Frame = 1\r\nShow_Menu = 1\r\n";

TEST_F(SkinFileTest, WritesTheGuiBlockAndReadsItBack) {
  EXPECT_EQ(WriteSkinFile("mass:/LOOK.CNF"), static_cast<int>(sizeof kDefaultGuiBlock - 1));
  EXPECT_EQ(temp.Read("console/mass/LOOK.CNF"), kDefaultGuiBlock);
  Settings& s = CurrentSettings();
  // Both values are moved away from what was saved, so that finding the old ones afterwards proves
  // the file was applied.
  s.GUI_Col[0] = 0x111111;
  s.Popup_Opaque = 1;
  EXPECT_EQ(ReadSkinFile("mass:/LOOK.CNF"), 0);
  EXPECT_EQ(s.GUI_Col[0], 0x808080u);
  EXPECT_EQ(s.Popup_Opaque, 0);
  EXPECT_EQ(ReadSkinFile("mass:/MISSING.CNF"), -1);
  // A device that does not exist fails before any write, hence -1 and not -2.
  EXPECT_EQ(WriteSkinFile("nodev:/X.CNF"), -1);
}

TEST_F(SkinFileTest, AMainConfigurationFileAppliesOnlyItsGuiBlock) {
  temp.Write("console/mass/KESTREL.CNF",
             "CNF_version = 3\r\nLK_auto_Timer = 3\r\nMenu_Title = Other\r\nGUI_Col_4_ABGR = FF102030\r\n"
             "TV_mode = 2\r\nScreen_X = 700\r\nSKIN_FILE = mass:/NONE.JPG\r\nbroken line\r\nShow_Menu = 0\r\n");
  Settings& s = CurrentSettings();
  EXPECT_EQ(ReadSkinFile("mass:/KESTREL.CNF"), 0);
  // The file says 3 and another title, but neither entry belongs to the GUI block, so the values
  // from before the read remain.
  EXPECT_EQ(s.LK_auto_Timer, 10);
  EXPECT_STREQ(s.Menu_Title, "");
  // Names in the file count from 1 and the array from 0, so GUI_Col_4 lands in GUI_Col[3]. All
  // eight hex digits are kept, including the top byte.
  EXPECT_EQ(s.GUI_Col[3], 0xFF102030u);
  EXPECT_EQ(s.Show_Menu, 1);  // after the line that breaks the syntax nothing applies
  // TV mode 2 switches to PAL at once, without moving the picture.
  EXPECT_EQ(TvModeInForce(), kTvModePal);
  EXPECT_EQ(screenHeight, 512);
  EXPECT_EQ(s.Screen_X, 700);
  // A picture that does not exist leaves plain fills.
  EXPECT_STREQ(s.SKIN_FILE, "mass:/NONE.JPG");
  EXPECT_FALSE(skinLoaded);
}

// Each case pairs a browser answer with the presses for the keyboard. The number in the answer is
// what pickPath returns: 1 for a file, 0 for a folder, negative when the user left. Cases without
// presses end before the keyboard opens.
TEST_F(SkinFileTest, SaveProposesThePickedNameAndReportsEachOutcome) {
  temp.Write("console/mass/SKINS/OLD.CNF", "old");
  struct Case {
    PickScript::Answer pick;
    std::vector<uint16_t> presses;
    const char* message;
  } cases[] = {
      // A file: its name proposed, accepted as it is; the file overwritten.
      {{1, "mass:/SKINS/OLD.CNF"}, {kPadStart, kPadCircle}, "Saved \"mass:/SKINS/OLD.CNF\"."},
      // A folder: an empty name, "A" typed.
      {{0, "mass:/SKINS/"}, {kPadCircle, kPadStart, kPadCircle}, "Saved \"mass:/SKINS/A\"."},
      // The keyboard left, or an empty name.
      {{0, "mass:/SKINS/"}, {kPadTriangle}, "Failed Saving File \"mass:/SKINS/\"."},
      {{0, "mass:/SKINS/"}, {kPadStart, kPadCircle}, "Failed Saving File \"mass:/SKINS/\"."},
      // The disc cannot be written; the browser left.
      {{1, "cdfs:/SKIN.CNF"}, {}, "Failed Saving File \"cdfs:/SKIN.CNF\"."},
      {{-1, ""}, {}, "Failed Saving File \"\"."},
      // A device that does not take the file.
      {{0, "nodev:/"}, {kPadCircle, kPadStart, kPadCircle}, "Failed To Save \"nodev:/A\"."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    PickScript::Install({c.pick});
    Drive(c.presses, SaveSkinDialog);
    EXPECT_STREQ(lastMessage, c.message);
    // The browser is opened once per save, in the mode for choosing where a skin file goes.
    EXPECT_EQ(PickScript::modes, std::vector<int>{14});
  }
  // Read after all the cases, this also shows that the failed saves did not disturb the two files
  // written earlier.
  EXPECT_EQ(temp.Read("console/mass/SKINS/OLD.CNF"), kDefaultGuiBlock);
  EXPECT_EQ(temp.Read("console/mass/SKINS/A"), kDefaultGuiBlock);
}

TEST_F(SkinFileTest, AShortWriteSaysSoAndKeepsTheOldFile) {
  FakeDevice device("skindev");
  ASSERT_EQ(device.Register(), 0);
  device.files["0:LOOK.CNF"] = "GUI_Col_1_ABGR = 00123456\r\n";
  // The write takes fewer bytes than the block holds, which is the -2 path: the old 27 bytes must
  // be written back.
  device.shortWrite = 7;
  PickScript::Install({{1, "skindev:/LOOK.CNF"}});
  Drive({kPadStart, kPadCircle}, SaveSkinDialog);
  EXPECT_STREQ(lastMessage, "Failed writing \"skindev:/LOOK.CNF\".");
  EXPECT_EQ(device.files["0:LOOK.CNF"], "GUI_Col_1_ABGR = 00123456\r\n");
}

TEST_F(SkinFileTest, LoadReportsTheFileRead) {
  temp.Write("console/mass/LOOK.CNF", "GUI_Col_2_ABGR = 00010203\r\n");
  // The second answer names a file that was not created, so one script covers both success and
  // failure. No pad presses are needed, as loading asks for no name.
  PickScript::Install({{1, "mass:/LOOK.CNF"}, {1, "mass:/GONE.CNF"}});
  LoadSkinDialog();
  EXPECT_STREQ(lastMessage, "Loaded Config \"mass:/LOOK.CNF\".");
  EXPECT_EQ(CurrentSettings().GUI_Col[1], 0x010203u);
  LoadSkinDialog();
  EXPECT_STREQ(lastMessage, "Failed To Load \"mass:/GONE.CNF\".");
  EXPECT_EQ(PickScript::modes, (std::vector<int>{8, 8}));
}

}  // namespace
