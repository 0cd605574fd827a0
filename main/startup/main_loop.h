// The main menu: the launch keys that have a path, the automatic entry's countdown, the
// disc state, and the loop that turns a button (or a menu choice) into a launch. It is
// where the program lives until it starts another program.
#pragma once

#include <cstdint>

// Direct mode: a button starts its key; cursor mode: Up/Down move a highlight, OK starts.
constexpr int kMenuDirect = 0;
constexpr int kMenuCursor = 1;
constexpr int kMenuRows = 15;

// One countdown: remaining milliseconds and the time it was last updated.
struct Countdown {
  int64_t remaining;
  int64_t reference;
};

struct MainMenuState {
  int menuMode;
  int menuSelection;
  int menuKeys[kMenuRows];
  int menuCount;
  bool userActed;
  Countdown startDelay;
  Countdown autoTimer;
  bool powerOffPending;
  int64_t powerOffStart;
  int discSeen;
  unsigned redraw;  // bits of this pass: 1 first pass, 2 button, 4 disc state, 8 count or entry
};
extern MainMenuState mainMenu;

constexpr unsigned kRedrawFirst = 1;
constexpr unsigned kRedrawButton = 2;
constexpr unsigned kRedrawDisc = 4;
constexpr unsigned kRedrawCount = 8;
constexpr int kPowerOffFollowUpMillis = 250;

// Never returns on the console.
[[noreturn]] void MainLoop();
// One pass of the loop.
void MainLoopPass();
// Fresh menu state (the countdowns kept): direct mode, nothing acted, first-pass redraw,
// disc not yet seen.
void ResetMainMenu();
// The countdowns as start-up arms them: the start delay (Init_Delay) and the automatic
// entry (LK_auto_Timer x 1000 + 1000 ms), both from now.
void ArmStartupTimers();
// The automatic entry again, from now (after a configuration page was loaded).
void ArmAutomaticEntry();

// The steps of a pass, in their order.
void UpdateDiscState();          // with Init_CDVD_Check: the disc line of statusMessage
void RunPowerOffFollowUp(int64_t now);
void UpdateTimers(int64_t now);  // start delay, else the automatic entry
// A newly pressed button in the current mode: the chosen launch key, or -1.
int HandleMenuButtons(uint32_t pressed);
// Key 0 when the automatic entry fires now, else -1.
int AutomaticEntryKey();

// Keys whose LK_Set is clear get command paths: Select Configure, and with two or more
// pages Left and Right the page commands.
void ApplyDefaultKeys();
// Whether a launch key is listed and usable: Left and Right only with two or more pages
// or their LK_Set on.
bool LaunchKeyUsable(int key);
int DrawMenuList();
int DrawSkinMenu(int tvMode);
// The text a row shows for a key: its title, or its path (or only the file name).
void MenuRowText(int key, char* out, int size);

// Countdown update: with remaining R, reference S and now T, R becomes 0 when S + R < T,
// else S + R - T with S = T. Returns true when R reached 0 in this update.
bool UpdateCountdown(Countdown& countdown, int64_t now);

// Armed by the power-off command: 250 ms later the loop opens a path that does not exist.
void ArmPowerOffFollowUp();
