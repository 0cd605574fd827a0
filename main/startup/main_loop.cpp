/*
 * Runs the start-up menu as an endless series of passes over one shared state record. Each pass
 * refreshes the disc message, advances one countdown, redraws the menu if something changed,
 * presents the screen and only then reads input. Drawing also decides which launch keys are
 * listed, and the button code uses that list to turn a cursor row into a key. A button press or
 * the expired automatic entry yields a key number, whose path is handed to the launcher; when that
 * returns, the loop carries on with the automatic entry halted.
 */
#include "main/startup/main_loop.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "main/browser/device_io/device_io.h"
#include "main/config/settings.h"
#include "main/display/screen.h"
#include "main/display/screen_template.h"
#include "main/display/skin.h"
#include "main/display/text.h"
#include "main/display/ui_strings.h"
#include "main/launch/disc_check.h"
#include "main/launch/disc_types.h"
#include "main/launch/launch_path.h"
#include "main/launch/launch_strings.h"
#include "main/startup/input.h"
#include "main/startup/startup.h"
#include "main/startup/startup_hooks.h"
#include "main/startup/timer.h"

// menuKeys and menuCount describe the list as last drawn, so menuSelection is a row number in that
// list, not a key number.
MainMenuState mainMenu;

namespace {

// Bits of the previous pass: a change is drawn on two passes, once per display buffer.
unsigned previousRedraw = 0;

// Direct mode: the first of these buttons that is pressed picks its key.
constexpr struct {
  // Table order is priority: with Circle and L1 reported together, Circle is tried first. Up and
  // Down are absent because they open the cursor instead of launching.
  uint32_t button;
  int key;
} kKeyButtons[] = {
    {kButtonCircle, kKeyCircle}, {kButtonCross, kKeyCross}, {kButtonSquare, kKeySquare},
    {kButtonTriangle, kKeyTriangle}, {kButtonL1, kKeyL1}, {kButtonR1, kKeyR1},
    {kButtonL2, kKeyL2}, {kButtonR2, kKeyR2}, {kButtonL3, kKeyL3}, {kButtonR3, kKeyR3},
    {kButtonStart, kKeyStart}, {kButtonSelect, kKeySelect}, {kButtonLeft, kKeyLeft},
    {kButtonRight, kKeyRight},
};

bool GuiSkinConfigured() { return CurrentSettings().GUI_SKIN_FILE[0] != '\0'; }

bool Running(const Countdown& c) { return c.remaining > 0; }

// Rounds down, so 2984 ms shows as 2 and anything below 1000 ms shows as 0.
int Seconds(const Countdown& c) { return static_cast<int>(c.remaining / 1000); }

const char* KeyPath(int key) { return CurrentSettings().LK_Path[key]; }

void Arm(Countdown& c, int64_t milliseconds) {
  c.remaining = milliseconds;
  c.reference = TimerNow();
}

// Cuts text that is too long and still terminates it. The two buffers must not overlap.
void CopyText(char* out, int size, const char* text) { std::snprintf(out, static_cast<size_t>(size), "%s", text); }

// Width in bytes of the longer translated side label; the 2 is for the ": " that Label appends.
int LabelColumns() {
  const int longer = static_cast<int>(std::max(std::strlen(UiString(kUiLeft)), std::strlen(UiString(kUiRight))));
  return longer + 2;
}

void Label(int key, char* out, int size) {
  // Indexed by key number, so the order must follow the key constants. The literals are split
  // after \xFF because a hex escape would otherwise swallow the digit behind it.
  static const char* const kLabels[] = {
      "Default: ",     "     \xFF" "0: ", "     \xFF" "1: ", "     \xFF" "2: ", "     \xFF" "3: ",
      "     L1: ",     "     R1: ",       "     L2: ",       "     R2: ",       "     L3: ",
      "     R3: ",     "  START: ",       " SELECT: "};
  if (key == kKeyLeft || key == kKeyRight)
    std::snprintf(out, static_cast<size_t>(size), "%s: ", UiString(key == kKeyLeft ? kUiLeft : kUiRight));
  else
    CopyText(out, size, kLabels[key]);
}

uint64_t RowColour(int row) {
  return mainMenu.menuMode == kMenuCursor && row == mainMenu.menuSelection ? GuiColour(3) : GuiColour(4);
}

// Records the listed keys in menuKeys and draws each row's text where place(key) says.
template <typename Place>
int DrawRows(Place place) {
  int rows = 0;
  for (int key = kKeyAuto; key <= kKeyRight; ++key) {
    const bool shown = KeyPath(key)[0] != '\0' && LaunchKeyUsable(key);
    if (shown) {
      mainMenu.menuKeys[rows] = key;
      char text[kPathSize];
      MenuRowText(key, text, sizeof text);
      place(key, rows, text, RowColour(rows));
      ++rows;
    }
    place(key, -1, nullptr, 0);  // advances the position of every key, shown or not
  }
  return rows;
}

// The countdown line: the start delay while it runs, else the automatic entry's time-out
// when key 0 has a path (halted once the user acted). The two menu styles word it apart.
struct TimerFormats {
  const char* delay;
  int delayString;
  const char* halted;
  int haltedString;
  const char* count;
};

// Returns false, leaving line unwritten, when no delay runs and key 0 has no path; the caller must
// then not print it.
bool TimerLine(char* line, size_t size, const TimerFormats& f) {
  if (Running(mainMenu.startDelay)) {
    std::snprintf(line, size, f.delay, UiString(f.delayString), Seconds(mainMenu.startDelay));
  } else if (KeyPath(kKeyAuto)[0] == '\0') {
    return false;
  } else if (mainMenu.userActed) {
    std::snprintf(line, size, f.halted, UiString(kUiTimeout), UiString(f.haltedString));
  } else {
    std::snprintf(line, size, f.count, UiString(kUiTimeout), Seconds(mainMenu.autoTimer));
  }
  return true;
}

// Setting userActed before the launch halts the automatic entry, so it cannot fire again once
// LaunchPath returns.
void Choose(int key) {
  mainMenu.userActed = true;
  mainMenu.menuMode = kMenuDirect;
  static char chosen[kPathSize];
  // LaunchPath gets a copy, so its argument stays intact even if the settings text changes during
  // the launch.
  CopyText(chosen, sizeof chosen, KeyPath(key));
  LaunchPath(chosen);
  // A screen that cleared the message line (the file browser) hands it back to the disc
  // state, which the next pass writes again with the label it still holds.
  if (statusMessage[0] == '\0') mainMenu.discSeen = -1;
  if (GuiSkinConfigured()) SelectGuiSkin();
}

}  // namespace

// Moves the unspent time to a new reference, so calls may come at uneven intervals. With reference
// 1000 and remaining 3000, a call at 1016 leaves 2984 counted from 1016. Returns true once nothing
// remains; an overshoot is clamped to 0, never negative.
bool UpdateCountdown(Countdown& c, int64_t now) {
  if (c.reference + c.remaining < now) {
    c.remaining = 0;
    return true;
  }
  c.remaining = c.reference + c.remaining - now;
  c.reference = now;
  return c.remaining == 0;
}

void ResetMainMenu() {
  // The countdowns are armed by start-up before the loop begins; they are kept.
  const Countdown startDelay = mainMenu.startDelay;
  const Countdown autoTimer = mainMenu.autoTimer;
  mainMenu = MainMenuState{};
  mainMenu.startDelay = startDelay;
  mainMenu.autoTimer = autoTimer;
  // -1 matches no disc type, so the first disc check writes its message.
  mainMenu.discSeen = -1;
  mainMenu.redraw = kRedrawFirst;
  previousRedraw = 0;
}

void ArmStartupTimers() {
  Arm(mainMenu.startDelay, static_cast<int64_t>(CurrentSettings().Init_Delay) * 1000);
  ArmAutomaticEntry();
}

void ArmAutomaticEntry() {
  // The extra second pairs with the test for under 1000 ms in AutomaticEntryKey: a setting of 10
  // arms 11000 ms and fires just after 10 seconds, when the shown count reaches 0.
  Arm(mainMenu.autoTimer, static_cast<int64_t>(CurrentSettings().LK_auto_Timer) * 1000 + 1000);
}

void ArmPowerOffFollowUp() {
  mainMenu.powerOffPending = true;
  mainMenu.powerOffStart = TimerNow();
}

// Left and Right count only with at least two configurations or a path of their own. This also
// hides default paths that ApplyDefaultKeys copied earlier, should cnfCount later fall below 2.
bool LaunchKeyUsable(int key) {
  if (key != kKeyLeft && key != kKeyRight) return true;
  return cnfCount >= 2 || CurrentSettings().LK_Set[key] != 0;
}

// Runs before each menu draw, so keys without a setting of their own follow the current Misc_
// texts. Keys marked in LK_Set are left alone.
void ApplyDefaultKeys() {
  Settings& s = CurrentSettings();
  if (!s.LK_Set[kKeySelect]) CopyText(s.LK_Path[kKeySelect], kPathSize, s.Misc_Configure);
  if (cnfCount >= 2) {
    if (!s.LK_Set[kKeyLeft]) CopyText(s.LK_Path[kKeyLeft], kPathSize, s.Misc_Load_CNFprev);
    if (!s.LK_Set[kKeyRight]) CopyText(s.LK_Path[kKeyRight], kPathSize, s.Misc_Load_CNFnext);
  }
}

void MenuRowText(int key, char* out, int size) {
  const Settings& s = CurrentSettings();
  if (s.Menu_Show_Titles && s.LK_Title[key][0] != '\0') {
    CopyText(out, size, s.LK_Title[key]);
    return;
  }
  const char* path = s.LK_Path[key];
  if (!s.Menu_Hide_Paths) {
    CopyText(out, size, path);
    return;
  }
  const char* slash = std::strrchr(path, '/');
  CopyText(out, size, slash != nullptr ? slash + 1 : path);
  // The dot is searched in the copied name, after the folders are gone, so "mc0:/A.B/RUN" stays
  // "RUN" while "mc0:/APPS/RUN.ELF" also becomes "RUN".
  char* dot = std::strrchr(out, '.');
  if (dot != nullptr) *dot = '\0';
}

int DrawMenuList() {
  ApplyDefaultKeys();
  ClearScreen(GuiColour(1));
  char line[kPathSize];
  const bool timerLine = TimerLine(line, sizeof line, {"%s: %d", kUiInitDelay, "%s: %s", kUiHalted, "%s: %d"});
  if (timerLine) PrintText(line, menuX, listTopY, GuiColour(4), true);

  // The fixed labels are 9 bytes wide, hence the minimum; longer translations widen the column for
  // every row.
  const int columns = std::max(9, LabelColumns());
  int y = timerLine ? listTopY + 32 : listTopY;
  const int rows = DrawRows([&](int key, int row, const char* text, uint64_t colour) {
    // Ignoring the advance call keeps the list compact: keys that are not shown leave no gap.
    if (row < 0) return;
    char label[64];
    Label(key, label, sizeof label);
    // Right-aligns the label: a 7-byte one in 9 columns starts 16 pixels in, so all colons line
    // up.
    const int labelX = menuX + 8 * (columns - static_cast<int>(std::strlen(label)));
    PrintText(label, labelX, y, colour, true);
    PrintText(text, menuX + 8 * columns, y, colour, true);
    y += 16;
  });

  char hint[128];
  if (mainMenu.menuMode == kMenuCursor) {
    const bool swapped = OkButton() != kButtonCircle;
    std::snprintf(hint, sizeof hint, swapped ? "\xFF" "1:%s \xFF" "0:%s" : "\xFF" "0:%s \xFF" "1:%s",
                  UiString(kUiOk), UiString(kUiCancel));
  } else {
    std::snprintf(hint, sizeof hint, "%s!", UiString(kUiPushAnyButton));
  }
  DrawScreenTemplate(statusMessage, hint);
  return rows;
}

int DrawSkinMenu(int mode) {
  struct Layout {
    int timerDy, firstRow, step, afterAuto, afterStart, secondColumn;
  };
  // The negative afterStart moves back up for the second column. In mode 2, Start sits 378 below
  // listTopY, and the next key at 378 + 32 - 92 = 318.
  const Layout layout = mode == 2 ? Layout{22, 21, 32, 5, -92, 370} : Layout{11, 13, 28, 3, -80, 360};
  ApplyDefaultKeys();
  ClearScreen(GuiColour(1));
  char line[kPathSize];
  const bool timerLine =
      TimerLine(line, sizeof line, {"%s:       %d", kUiDelay, "%s:    %s", kUiHalt, "%s:     %d"});
  if (timerLine) PrintText(line, menuX + 448, listTopY + layout.timerDy, GuiColour(4), true);

  const int width = LabelColumns();
  int y = listTopY + layout.firstRow;
  const int rows = DrawRows([&](int key, int row, const char* text, uint64_t colour) {
    if (row >= 0) {
      int x;
      // The fixed offsets equal the other branch at width 9 (72 + 20, 72 + 10, 72 + the second
      // column), so short translations do not shift the text.
      if (width < 10)
        x = key == kKeyAuto ? menuX + 92 : key <= kKeyStart ? menuX + 82 : menuX + layout.secondColumn + 72;
      else
        x = menuX + 8 * width + (key == kKeyAuto ? 20 : key <= kKeyStart ? 10 : layout.secondColumn);
      PrintText(text, x, y, colour, true);
      return;
    }
    // Reached for every key, shown or not, so each key keeps its own place on the skin.
    y += layout.step;
    if (key == kKeyAuto) y += layout.afterAuto;
    if (key == kKeyStart) y += layout.afterStart;
  });
  DrawScreenTemplate(statusMessage, "");
  return rows;
}

void UpdateDiscState() {
  if (!CurrentSettings().Init_CDVD_Check) return;
  const int shown = CheckDisc();
  // Writes only on a change, so a message another screen left in statusMessage stays until the
  // disc state differs.
  if (rawType == mainMenu.discSeen) return;
  mainMenu.discSeen = rawType;
  if (rawType == 0)
    std::snprintf(statusMessage, sizeof statusMessage, "%s %s", UiString(kUiNoDisc), DiscTypeName(shown));
  else if (rawType >= 1 && rawType <= 4)
    std::snprintf(statusMessage, sizeof statusMessage, "%s == %s", UiString(kUiDetectingDisc),
                  DiscTypeName(shown));
  else
    std::snprintf(statusMessage, sizeof statusMessage, "%s == %s", UiString(kUiStopDisc), DiscTypeName(shown));
  mainMenu.redraw |= kRedrawDisc;
}

void RunPowerOffFollowUp(int64_t now) {
  if (!mainMenu.powerOffPending || now - mainMenu.powerOffStart <= kPowerOffFollowUpMillis) return;
  const DevHandle handle = DevOpen("xyz:/imaginary/hypothetical/doesn't.exist", FIO_O_RDONLY);
  if (handle >= 0) DevClose(handle);
  // Cleared whether or not the open succeeded, so each arming leads to one attempt.
  mainMenu.powerOffPending = false;
}

// Advances at most one countdown per call; the automatic entry stands still while the start delay
// runs. A redraw is requested only when the whole second changes, not on every pass.
void UpdateTimers(int64_t now) {
  Countdown* timer = nullptr;
  if (Running(mainMenu.startDelay)) timer = &mainMenu.startDelay;
  else if (Running(mainMenu.autoTimer) && !mainMenu.userActed) timer = &mainMenu.autoTimer;
  if (timer == nullptr) return;
  const int before = Seconds(*timer);
  UpdateCountdown(*timer, now);
  if (Seconds(*timer) != before) mainMenu.redraw |= kRedrawCount;
  // The automatic entry counts down from the moment the start delay ended.
  if (timer == &mainMenu.startDelay && !Running(mainMenu.startDelay)) mainMenu.autoTimer.reference = now;
}

// Returns the key to launch, or -1 when the press only moved the cursor, changed the mode or did
// nothing.
int HandleMenuButtons(uint32_t pressed) {
  const Settings& s = CurrentSettings();
  if (mainMenu.menuMode == kMenuDirect) {
    for (const auto& entry : kKeyButtons) {
      if ((pressed & entry.button) == 0 || !LaunchKeyUsable(entry.key)) continue;
      // A key without a path does nothing, and does not halt the automatic entry.
      return KeyPath(entry.key)[0] != '\0' ? entry.key : -1;
    }
    if ((pressed & (kButtonUp | kButtonDown)) != 0) {
      mainMenu.userActed = true;
      // With a skin and no menu text there are no rows to move over, so the cursor stays closed,
      // though the press still halts the automatic entry.
      if (s.Show_Menu || !GuiSkinConfigured()) {
        mainMenu.menuMode = kMenuCursor;
        mainMenu.menuSelection = 0;
      }
    }
    return -1;
  }
  const int count = mainMenu.menuCount;
  if ((pressed & kButtonUp) != 0) {
    // Wraps at both ends: with 5 rows, Up from row 0 goes to 4 and Down from 4 to 0. An empty list
    // keeps the selection at 0.
    mainMenu.menuSelection = count <= 0 ? 0 : (mainMenu.menuSelection <= 0 ? count - 1 : mainMenu.menuSelection - 1);
  } else if ((pressed & kButtonDown) != 0) {
    mainMenu.menuSelection = count <= 0 ? 0 : (mainMenu.menuSelection >= count - 1 ? 0 : mainMenu.menuSelection + 1);
  } else if ((pressed & CancelButton()) != 0) {
    mainMenu.menuMode = kMenuDirect;
  } else if ((pressed & OkButton()) != 0) {
    // Over an empty list OK chooses nothing.
    if (mainMenu.menuSelection >= 0 && mainMenu.menuSelection < count) {
      const int key = mainMenu.menuKeys[mainMenu.menuSelection];
      if (KeyPath(key)[0] != '\0') return key;
    }
  }
  return -1;
}

int AutomaticEntryKey() {
  if (mainMenu.userActed || mainMenu.autoTimer.remaining >= 1000 || KeyPath(kKeyAuto)[0] == '\0' ||
      mainMenu.menuMode != kMenuDirect)
    return -1;
  // Choose halts the countdown, so the next pass has to redraw its line.
  mainMenu.redraw |= kRedrawCount;
  return kKeyAuto;
}

void MainLoopPass() {
  UpdateDiscState();
  const int64_t now = TimerNow();
  RunPowerOffFollowUp(now);
  UpdateTimers(now);

  if ((mainMenu.redraw | previousRedraw) != 0) {
    const Settings& s = CurrentSettings();
    if (GuiSkinConfigured() && s.Show_Menu) {
      mainMenu.menuCount = DrawSkinMenu(tvMode);
    } else if (GuiSkinConfigured()) {
      ApplyDefaultKeys();
      ClearScreen(GuiColour(1));  // the skin picture is the menu
      mainMenu.menuCount = 0;
    } else {
      mainMenu.menuCount = DrawMenuList();
    }
  }
  PresentScreen();
  previousRedraw = mainMenu.redraw;
  // Must be cleared before input is read: bits set by a press or a launch below belong to the next
  // pass.
  mainMenu.redraw = 0;

  int chosen = -1;
  // Buttons are not read during the start delay, so a press then neither launches nor halts
  // anything.
  if (!Running(mainMenu.startDelay)) {
    WaitAnyPad();
    if (ReadInput() != 0 && newPress != 0) {
      mainMenu.redraw |= kRedrawButton;
      chosen = HandleMenuButtons(newPress);
    }
  }
  // The automatic entry is looked at after the buttons: when it runs out in the pass of
  // a press, key 0 is the one started.
  const int automatic = AutomaticEntryKey();
  if (automatic >= 0) chosen = automatic;
  if (chosen >= 0) Choose(chosen);
}

void MainLoop() {
  ResetMainMenu();
  for (;;) MainLoopPass();
}

int RunMainLoop() { MainLoop(); }
