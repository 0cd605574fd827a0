/*
 * Releases the screen, settings, fonts, input and clock before another program takes over, and
 * restores what the menu needs if control comes back.
 */
#include "main/launch/prepare_for_launch.h"

#include <cstring>

#include "main/config/config_file.h"
#include "main/config/config_pages.h"
#include "main/config/settings.h"
#include "main/display/language.h"
#include "main/display/screen.h"
#include "main/display/title_text.h"
#include "main/platform/libkbd.h"
#include "main/startup/input.h"
#include "main/startup/modules.h"
#include "main/startup/timer.h"

void PrepareForLaunch() {
  for (int i = 0; i < 2; ++i) {  // both display buffers
    ClearScreen(0);
    PresentScreen();
  }
  FreeSettings();
  ReleaseTitleFont();  // the second font: the game-title font
  FreeLanguage();
  ClosePads();
  if (moduleFlags.keyboardStarted) {
    PS2KbdClose();
    moduleFlags.keyboardStarted = false;
  }
  TimerStop();
}

void ResumeAfterFailedStart() {
  static char kept[sizeof statusMessage];
  // ReadConfigFile is handed statusMessage, so the text explaining the failed start is saved first
  // and put back as the last step.
  std::memcpy(kept, statusMessage, sizeof kept);
  ApplyLoadedConfig(ReadConfigFile(statusMessage, cnfFileName) == 0);
  TimerStart();
  SetupPads();
  startKbd();
  TimerStart();
  std::memcpy(statusMessage, kept, sizeof kept);
}
