#include "main/startup/main_loop.h"

#include <gtest/gtest.h>

#include "console/devices/disc_standin.h"
#include "main/launch/disc_check.h"
#include "main/startup/input.h"
#include "tests/support/console_fixture.h"
#include "tests/support/display_fixture.h"

namespace {

constexpr uint32_t kCircle = kButtonCircle, kCross = kButtonCross, kTriangle = kButtonTriangle,
                   kUp = kButtonUp, kDown = kButtonDown, kLeft = kButtonLeft, kSelect = kButtonSelect;

struct MainLoopTest : ConsoleFixture {
  void SetUp() override {
    ConsoleFixture::SetUp();
    mainMenu = MainMenuState{};
    ResetMainMenu();
  }
  // Arms both countdowns at time `start` as start-up does.
  void Arm(int initDelay, int autoTimer, int64_t start) {
    mainMenu.startDelay = {initDelay * 1000LL, start};
    mainMenu.autoTimer = {autoTimer * 1000LL + 1000, start};
  }
  void SetKey(int key, const char* path) {
    std::snprintf(CurrentSettings().LK_Path[key], kPathSize, "%s", path);
    CurrentSettings().LK_Set[key] = 1;
  }
};

TEST(Countdown, UpdateRule) {
  Countdown c{5000, 1000};
  EXPECT_FALSE(UpdateCountdown(c, 1500));
  EXPECT_EQ(c.remaining, 4500);
  EXPECT_EQ(c.reference, 1500);
  EXPECT_TRUE(UpdateCountdown(c, 6000));  // exactly used up
  EXPECT_EQ(c.remaining, 0);
  Countdown late{100, 0};
  EXPECT_TRUE(UpdateCountdown(late, 5000));  // long past: 0, not negative
  EXPECT_EQ(late.remaining, 0);
}

TEST_F(MainLoopTest, StartDelayThenAutomaticEntry) {
  SetKey(kKeyAuto, "mass:X.ELF");
  Arm(3, 5, 0);
  int64_t firedAt = -1;
  int lastDelaySeconds = 3;
  for (int64_t t = 1; t <= 9000 && firedAt < 0; ++t) {
    mainMenu.redraw = 0;
    UpdateTimers(t);
    const int seconds = static_cast<int>(mainMenu.startDelay.remaining / 1000);
    // The displayed second changes set the count bit.
    if (seconds != lastDelaySeconds) {
      EXPECT_NE(mainMenu.redraw & kRedrawCount, 0u) << t;
    }
    lastDelaySeconds = seconds;
    if (mainMenu.startDelay.remaining == 0 && AutomaticEntryKey() == kKeyAuto) firedAt = t;
    if (t < 3000) {
      EXPECT_GT(mainMenu.startDelay.remaining, 0) << t;
    }
  }
  EXPECT_EQ(firedAt, 8001);  // 5 s after the delay ended at 3000
}

TEST_F(MainLoopTest, AutomaticEntryRules) {
  SetKey(kKeyAuto, "mass:X.ELF");
  Arm(0, 0, 0);
  UpdateTimers(1);
  EXPECT_EQ(AutomaticEntryKey(), kKeyAuto);  // timer 0: the first pass after the delay
  Arm(0, 2, 0);
  UpdateTimers(1500);
  EXPECT_EQ(AutomaticEntryKey(), -1);  // fires only 2 s after it began
  mainMenu.userActed = true;  // halted for good
  UpdateTimers(10000);
  EXPECT_EQ(mainMenu.autoTimer.remaining, 1500);
  EXPECT_EQ(AutomaticEntryKey(), -1);
  mainMenu.userActed = false;
  CurrentSettings().LK_Path[kKeyAuto][0] = '\0';
  mainMenu.autoTimer.remaining = 0;
  EXPECT_EQ(AutomaticEntryKey(), -1);  // no path, no entry
}

TEST_F(MainLoopTest, DirectModeButtons) {
  SetKey(kKeyCross, "mass:X.ELF");
  EXPECT_EQ(HandleMenuButtons(kCircle), kKeyCircle);  // default: the file browser
  EXPECT_EQ(HandleMenuButtons(kCircle | kCross), kKeyCircle);  // first in order wins
  CurrentSettings().LK_Path[kKeyCircle][0] = '\0';
  EXPECT_EQ(HandleMenuButtons(kCircle), -1);  // empty key: nothing, countdown runs on
  EXPECT_FALSE(mainMenu.userActed);
  EXPECT_EQ(HandleMenuButtons(kLeft), -1);  // one page, Left not set: not usable
  ApplyDefaultKeys();
  EXPECT_EQ(HandleMenuButtons(kSelect), kKeySelect);
  EXPECT_STREQ(CurrentSettings().LK_Path[kKeySelect], "MISC/Configure");
  EXPECT_EQ(CurrentSettings().LK_Path[kKeyLeft][0], '\0');
  cnfCount = 2;
  ApplyDefaultKeys();
  EXPECT_STREQ(CurrentSettings().LK_Path[kKeyLeft], "MISC/Load CNF--");
  EXPECT_STREQ(CurrentSettings().LK_Path[kKeyRight], "MISC/Load CNF++");
  EXPECT_EQ(HandleMenuButtons(kLeft), kKeyLeft);
}

TEST_F(MainLoopTest, UpOrDownEntersCursorModeAndHaltsTheCountdown) {
  EXPECT_EQ(HandleMenuButtons(kUp), -1);
  EXPECT_TRUE(mainMenu.userActed);
  EXPECT_EQ(mainMenu.menuMode, kMenuCursor);
  ResetMainMenu();
  std::snprintf(CurrentSettings().GUI_SKIN_FILE, kPathSize, "mass:SKIN.JPG");
  CurrentSettings().Show_Menu = 0;  // the picture is the menu: no cursor
  EXPECT_EQ(HandleMenuButtons(kDown), -1);
  EXPECT_TRUE(mainMenu.userActed);
  EXPECT_EQ(mainMenu.menuMode, kMenuDirect);
}

TEST_F(MainLoopTest, CursorModeWrapsAndStartsTheHighlightedRow) {
  mainMenu.menuMode = kMenuCursor;
  mainMenu.menuCount = 4;
  const int keys[4] = {kKeyCircle, kKeyTriangle, kKeySquare, kKeySelect};
  std::copy(keys, keys + 4, mainMenu.menuKeys);
  SetKey(kKeySquare, "mass:S.ELF");
  EXPECT_EQ(HandleMenuButtons(kUp), -1);
  EXPECT_EQ(mainMenu.menuSelection, 3);
  EXPECT_EQ(HandleMenuButtons(kDown), -1);
  EXPECT_EQ(mainMenu.menuSelection, 0);
  EXPECT_EQ(HandleMenuButtons(kTriangle), -1);  // launch buttons do nothing here
  EXPECT_EQ(HandleMenuButtons(kDown | kUp), -1);  // Up first
  EXPECT_EQ(mainMenu.menuSelection, 3);
  HandleMenuButtons(kUp);
  EXPECT_EQ(HandleMenuButtons(kCircle), kKeySquare);  // OK
  EXPECT_EQ(HandleMenuButtons(kCross), -1);           // Cancel
  EXPECT_EQ(mainMenu.menuMode, kMenuDirect);
  mainMenu.menuMode = kMenuCursor;
  mainMenu.menuCount = 0;  // an empty list: OK chooses nothing
  mainMenu.menuSelection = 0;
  EXPECT_EQ(HandleMenuButtons(kUp), -1);
  EXPECT_EQ(mainMenu.menuSelection, 0);
  EXPECT_EQ(HandleMenuButtons(kCircle), -1);
}

TEST_F(MainLoopTest, ListedRowsAndTheirTexts) {
  // Defaults: Circle the file browser, Triangle About, and Select gets Configure.
  EXPECT_EQ(DrawMenuList(), 3);
  EXPECT_EQ(mainMenu.menuKeys[0], kKeyCircle);
  EXPECT_EQ(mainMenu.menuKeys[1], kKeyTriangle);
  EXPECT_EQ(mainMenu.menuKeys[2], kKeySelect);
  const struct {
    const char* path;
    const char* title;
    int hide, titles;
    const char* shown;
  } cases[] = {
      {"mc0:/BOOT/BOOT.ELF", "", 1, 1, "BOOT"},
      {"mc0:/BOOT/BOOT.ELF", "", 0, 1, "mc0:/BOOT/BOOT.ELF"},
      {"mc0:/BOOT/BOOT.ELF", "My Game", 1, 1, "My Game"},
      {"mc0:/BOOT/BOOT.ELF", "My Game", 1, 0, "BOOT"},
      {"mass:X.ELF", "", 1, 1, "mass:X"},
      {"MISC/Load CNF++", "", 1, 1, "Load CNF++"},
  };
  for (const auto& c : cases) {
    Settings& s = CurrentSettings();
    SetKey(kKeyL1, c.path);
    std::snprintf(s.LK_Title[kKeyL1], kTitleSize, "%s", c.title);
    s.Menu_Hide_Paths = c.hide;
    s.Menu_Show_Titles = c.titles;
    char text[kPathSize];
    MenuRowText(kKeyL1, text, sizeof text);
    EXPECT_STREQ(text, c.shown) << c.path;
  }
  EXPECT_EQ(DrawSkinMenu(2), 4);
}

TEST_F(MainLoopTest, DiscStateGoesIntoTheMessageOnChange) {
  CurrentSettings().Init_CDVD_Check = 1;
  rawType = -1;
  DiscInsert("", "none");
  UpdateDiscState();
  EXPECT_STREQ(statusMessage, "No Disc !");
  EXPECT_NE(mainMenu.redraw & kRedrawDisc, 0u);
  std::snprintf(statusMessage, sizeof statusMessage, "kept");
  mainMenu.redraw = 0;
  UpdateDiscState();  // no change: nothing written
  EXPECT_STREQ(statusMessage, "kept");
  EXPECT_EQ(mainMenu.redraw, 0u);
  DiscInsert("", "dvdvideo");
  UpdateDiscState();
  EXPECT_STREQ(statusMessage, "Stop Disc == Video DVD");
  DiscInsert("", "detecting");
  UpdateDiscState();
  EXPECT_STREQ(statusMessage, "Detecting Disc == ??");
  CurrentSettings().Init_CDVD_Check = 0;  // off: never shown
  DiscInsert("", "ps2cd");
  UpdateDiscState();
  EXPECT_STREQ(statusMessage, "Detecting Disc == ??");
}

}  // namespace

namespace {

TEST_F(MainLoopTest, PowerOffFollowUpFiresOnceAfter250Ms) {
  ArmPowerOffFollowUp();
  const int64_t start = mainMenu.powerOffStart;
  RunPowerOffFollowUp(start + 250);
  EXPECT_TRUE(mainMenu.powerOffPending);  // more than 250 ms must have passed
  RunPowerOffFollowUp(start + 251);
  EXPECT_FALSE(mainMenu.powerOffPending);
}

}  // namespace

namespace {

// Whole passes of the loop, with the pads read through the stand-in.
struct MainLoopPassTest : DisplayFixture {
  void SetUp() override {
    DisplayFixture::SetUp();
    StartUsbStorage();
    ASSERT_EQ(SetupPads(), 1);
    mainMenu = MainMenuState{};
    ResetMainMenu();
    Settings& s = CurrentSettings();
    // Neither file exists: the message names the path that was launched.
    std::snprintf(s.LK_Path[kKeyAuto], kPathSize, "mass:AUTO.ELF");
    std::snprintf(s.LK_Path[kKeyCircle], kPathSize, "mass:CIRCLE.ELF");
  }
  // A pass in which Circle is newly pressed, the automatic entry having `remaining` ms left.
  void PassWithCircle(int64_t remaining) {
    mainMenu.startDelay = {0, TimerNow()};
    mainMenu.autoTimer = {remaining, TimerNow()};
    ConsoleAdvanceClock(20);
    PadStandinPress(0, PAD_CIRCLE);
    MainLoopPass();
  }
};

TEST_F(MainLoopPassTest, AutomaticEntryChosenAfterTheButtonsOfTheSamePass) {
  PassWithCircle(5000);  // the entry is far off: the button's key starts
  EXPECT_STREQ(statusMessage, "This file isn't an ELF: mass:CIRCLE.ELF.");
  EXPECT_TRUE(mainMenu.userActed);

  ResetMainMenu();
  mainMenu.userActed = false;
  PadStandinRelease(0, PAD_CIRCLE);
  ReadInput();
  PassWithCircle(1000);  // runs out in this pass: key 0 is chosen last and starts
  EXPECT_STREQ(statusMessage, "This file isn't an ELF: mass:AUTO.ELF.");
}

}  // namespace
