/*
 * Runs the whole Configure menu on scripted pad presses and checks where the cursor lands, what is
 * drawn, which settings result and what reaches the config file. A script has to end with a press
 * that leaves the menu, on OK, on Cancel or with Triangle. The draw logs hold two frames per
 * press, so frame 2n shows the screen after the n-th press. Settings live in the shared record, so
 * a second run within one test starts from what the first one left. Failing saves are provoked by
 * pointing KestrelDir at a device that cuts a write short or at the disc.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "main/config/config_file.h"
#include "main/config/settings.h"
#include "main/config/settings_screens.h"
#include "main/display/screen.h"
#include "tests/support/fake_device.h"
#include "tests/support/settings_screen_fixture.h"

namespace {

using ConfigureMenuTest = SettingsScreenFixture;

// The expected y of an item, worked out for a list top of 56: keys start at 56 + 16 = 72 and the
// switches at 56 + 216 = 272.
int ItemY(int item) { return item < 12 ? 72 + 16 * item : 272 + 16 * (item - 12); }

// Each script starts on item 0. The last case, for example, goes Right to 12, five times Down to
// 17 and Right to 18; Right on 18 or 19 stays put, as two other cases show.
TEST_F(ConfigureMenuTest, CursorMovesByItsGroups) {
  struct Case {
    std::vector<uint16_t> presses;
    int item;
  } cases[] = {
      {{}, 0},
      {{kPadUp}, 19},
      {{kPadUp, kPadDown}, 0},
      {{kPadDown, kPadDown, kPadLeft}, 0},
      {{kPadDown, kPadRight}, 12},
      {{kPadRight, kPadRight}, 18},
      {{kPadRight, kPadRight, kPadRight}, 18},
      {{kPadUp, kPadLeft}, 12},
      {{kPadUp, kPadRight}, 19},
      {{kPadRight, kPadDown, kPadDown, kPadLeft}, 0},
      {{kPadRight, kPadDown, kPadDown, kPadDown, kPadDown, kPadDown, kPadRight}, 18},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "case " << (&c - cases));
    const auto at = CursorAfter(c.presses, [&] { ConfigureMenu(message, "KESTREL.CNF"); });
    // The x of 27 is the same for all rows. The y is spelled out from the list top here and
    // compared with ItemY below, so a slip in one formula shows against the other.
    EXPECT_EQ(at, (std::array<int, 2>{27, 56 + 16 + (c.item < 12 ? 16 * c.item : 200 + 16 * (c.item - 12))}));
    EXPECT_EQ(at[1], ItemY(c.item));
  }
}

TEST_F(ConfigureMenuTest, LinesHelpAndTheTitleOnTheMessageLine) {
  Settings& s = CurrentSettings();
  // Gives item 1 a title, which is to appear on the message line once the cursor stands on that
  // row.
  std::snprintf(s.LK_Title[kKeyCircle], kTitleSize, "Files");
  FreshScreen();
  // Down goes to item 1, Right to 12, Right again to 18, and Triangle leaves the menu.
  Drive({kPadDown, kPadRight, kPadRight, kPadTriangle}, [&] { ConfigureMenu(message, "KESTREL.CNF"); });
  // Frames: 0 item 0, 2 item 1, 4 item 12, 6 item 18.
  const auto& first = PadScript::logs.at(0);
  EXPECT_NE(FindText(first, "Button Settings"), nullptr);
  EXPECT_EQ(FindText(first, "Button Settings")->y1, 56);
  // The literal is split after the FF because a hex escape swallows the hex digits that follow it;
  // joined, the 0 would become part of the escape.
  const DrawLogEntry* circle = FindText(first, "  \xFF" "0     : MISC/FileBrowser");
  ASSERT_NE(circle, nullptr);
  EXPECT_EQ((std::array<int, 2>{circle->x1, circle->y1}), (std::array<int, 2>{27, 88}));
  EXPECT_NE(FindText(first, "  Default: "), nullptr);
  EXPECT_NE(FindText(first, "  START  : "), nullptr);
  // The rows from here on follow 272 + 16 * (item - 12): 272 for item 12, 288 for 13, 320 for 15
  // and 384 for 19.
  EXPECT_EQ(FindText(first, "  Show launch titles: ON")->y1, 272);
  EXPECT_EQ(FindText(first, "  Disc control: OFF")->y1, 288);
  EXPECT_EQ(FindText(first, "  Screen Settings...")->y1, 320);
  EXPECT_EQ(FindText(first, "  Cancel")->y1, 384);
  EXPECT_NE(FindText(first, "\xFF" "0:Browse \xFF" "1:Clear \xFF" "2:Edit Title \xFF" "3:Return"), nullptr);
  // Frame 2 follows the first press, with the cursor on the titled key.
  EXPECT_NE(FindText(PadScript::logs.at(2), "Files"), nullptr);  // the message line
  EXPECT_EQ(FindText(PadScript::logs.at(2), "Files")->y1, 32);
  EXPECT_NE(FindText(PadScript::logs.at(4), "\xFF" "0:Change \xFF" "3:Return"), nullptr);
  EXPECT_NE(FindText(PadScript::logs.at(6), "\xFF" "0:OK \xFF" "3:Return"), nullptr);

  // With the keys swapped, the help line exchanges symbols 0 and 1 for Browse and Clear; the
  // symbols for Edit Title and Return stay.
  swapKeys = 1;
  FreshScreen();
  Drive({kPadTriangle}, [&] { ConfigureMenu(message, "KESTREL.CNF"); });
  EXPECT_NE(FindText(PadScript::logs.at(0), "\xFF" "1:Browse \xFF" "0:Clear \xFF" "2:Edit Title \xFF" "3:Return"), nullptr);
}

// A session that picks a launch key, names it, changes a colour and the TV mode, and
// confirms: the file holds it all and reads back to the same settings.
TEST_F(ConfigureMenuTest, ConfirmedSessionIsSavedAndReadsBack) {
  // The viewer's values as any read file leaves them (the fresh record marks them unset).
  CurrentSettings().JpgView_Timer = 5;
  CurrentSettings().JpgView_Trans = 2;
  // One scripted answer for the path browser: result 1, meaning a file was chosen, and its path.
  PickScript::Install({{1, "mc1:/APPS/X.ELF"}});
  // After the title is accepted the cursor is still on item 1, so Right and three times Down reach
  // item 15, Screen Settings. Triangle comes back to that same item, and three more Downs reach OK
  // at 18.
  Drive({kPadDown, kPadCircle,                          // pick for Circle
         kPadSquare, kPadCircle, kPadStart, kPadCircle,  // title "A"
         kPadRight, kPadDown, kPadDown, kPadDown, kPadCircle,  // Screen Settings
         kPadCircle,                                     // red of colour 1 + 1
         kPadDown, kPadDown, kPadDown, kPadCircle, kPadCircle,  // TV mode: NTSC, PAL
         kPadTriangle, kPadDown, kPadDown, kPadDown, kPadCircle},
        [&] { ConfigureMenu(message, "KESTREL.CNF"); });
  const Settings& s = CurrentSettings();
  // The card's slot number has been dropped on the way in: mc1: was picked and mc: is stored.
  EXPECT_STREQ(s.LK_Path[kKeyCircle], "mc:/APPS/X.ELF");
  EXPECT_STREQ(s.LK_Title[kKeyCircle], "A");
  // Red sits in the lowest byte, so one step up shows there as 81.
  EXPECT_EQ(s.GUI_Col[0], 0x808081u);
  EXPECT_EQ(s.TV_mode, 2);
  EXPECT_EQ(TvModeInForce(), kTvModePal);
  EXPECT_EQ(PickScript::modes, std::vector<int>{1});
  // The browser was opened at the path the key held before the pick.
  EXPECT_EQ(PickScript::starts, std::vector<std::string>{"MISC/FileBrowser"});
  EXPECT_STREQ(message, "Saved Config (mc0:/BOOT/KESTREL.CNF)");

  // Taken before the read, which overwrites the live settings; afterwards there would be nothing
  // left to compare with.
  const std::string savedText = FormatConfigText();
  char readMessage[kConfigMessageSize];
  ASSERT_EQ(ReadConfigFile(readMessage, "KESTREL.CNF"), 0);
  EXPECT_STREQ(CurrentSettings().LK_Path[kKeyCircle], "mc:/APPS/X.ELF");
  EXPECT_EQ(FormatConfigText(), savedText);
}

TEST_F(ConfigureMenuTest, CancelPutsEverythingBackTheScreenModeIncluded) {
  const auto before = std::make_unique<Settings>(CurrentSettings());
  PickScript::Install({{1, "mass:/B.ELF"}});
  // Triangle is pressed twice at the end: the first leaves Screen Settings, the second leaves the
  // menu without OK.
  Drive({kPadCircle, kPadRight, kPadCircle,   // pick for Default, Show launch titles off
         kPadDown, kPadDown, kPadDown, kPadCircle,  // Screen Settings
         kPadDown, kPadDown, kPadDown, kPadCircle, kPadCircle,  // PAL
         kPadRight, kPadRight, kPadCircle,  // interlace off
         kPadTriangle, kPadTriangle},
        [&] { ConfigureMenu(message, "KESTREL.CNF"); });
  // Compares the whole record, so a field changed in a sub-screen counts as well as those the menu
  // edits itself.
  EXPECT_EQ(std::memcmp(&CurrentSettings(), before.get(), sizeof(Settings)), 0);
  // The stored mode alone would not show that the display was switched back, so the mode in force
  // is asked for too.
  EXPECT_EQ(TvModeInForce(), kTvModeNtsc);
  EXPECT_TRUE(InterlaceInForce());
  EXPECT_EQ(screenHeight, 448);
  EXPECT_STREQ(message, "");
  EXPECT_EQ(PickScript::modes.size(), 1u);

  // The Cancel item does the same.
  Drive({kPadRight, kPadCircle, kPadRight, kPadDown, kPadCircle}, [&] { ConfigureMenu(message, "KESTREL.CNF"); });
  // Right and Circle turned item 12 off, then Right and Down passed OK at 18 to reach Cancel at
  // 19, so the 1 is the restored value.
  EXPECT_EQ(CurrentSettings().Menu_Show_Titles, 1);
}

TEST_F(ConfigureMenuTest, KeysAreClearedAndTitlesKeptWhenTheKeyboardIsLeft) {
  Settings& s = CurrentSettings();
  std::snprintf(s.LK_Path[kKeySquare], kPathSize, "mc0:/S.ELF");
  std::snprintf(s.LK_Title[kKeySquare], kTitleSize, "Square");
  std::snprintf(s.LK_Title[kKeyCross], kTitleSize, "Keep");
  // Square on Cross: type one letter, then leave the keyboard with Triangle; Cross on
  // Square clears path and title; OK saves.
  Drive({kPadDown, kPadDown, kPadSquare, kPadCircle, kPadTriangle, kPadDown, kPadCross, kPadRight, kPadRight,
         kPadCircle},
        [&] { ConfigureMenu(message, "KESTREL.CNF"); });
  // Leaving the keyboard makes TextInput return a negative number, and EditTitle then copies
  // nothing back, the typed letter included.
  EXPECT_STREQ(CurrentSettings().LK_Title[kKeyCross], "Keep");
  EXPECT_STREQ(CurrentSettings().LK_Path[kKeySquare], "");
  EXPECT_STREQ(CurrentSettings().LK_Title[kKeySquare], "");
  EXPECT_STREQ(message, "Saved Config (mc0:/BOOT/KESTREL.CNF)");
}

TEST_F(ConfigureMenuTest, AShortWriteLeavesThePreviousFile) {
  FakeDevice device("cfgdev");
  ASSERT_EQ(device.Register(), 0);
  device.files["0:KESTREL.CNF"] = "CNF_version = 3\r\nLK_auto_Timer = 4\r\n";
  // Makes the fake device the launch folder, so that the save goes to the file seeded above.
  std::snprintf(KestrelDir, kPathSize, "cfgdev:");
  device.shortWrite = 10;  // the card fills up
  // Up from item 0 wraps to Cancel at 19, and Up again gives OK at 18.
  Drive({kPadUp, kPadUp, kPadCircle}, [&] { ConfigureMenu(message, "KESTREL.CNF"); });
  EXPECT_STREQ(message, "Failed writing (KESTREL.CNF)");
  EXPECT_EQ(device.files["0:KESTREL.CNF"], "CNF_version = 3\r\nLK_auto_Timer = 4\r\n");
}

TEST_F(ConfigureMenuTest, ASaveThatFailsSaysSo) {
  // No card folder to write to and the launch folder on the disc.
  std::snprintf(KestrelDir, kPathSize, "cdfs:/");
  Drive({kPadUp, kPadUp, kPadCircle}, [&] { ConfigureMenu(message, "KESTREL.CNF"); });
  // The wording differs from that of a write cut short, so the two failures can be told apart on
  // screen.
  EXPECT_STREQ(message, "Failed To Save KESTREL.CNF");
}

}  // namespace
