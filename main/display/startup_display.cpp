/*
 * Brings up the display in dependency order, ending with a clear that already shows the skin.
 */
#include "main/display/startup_display.h"

#include "main/config/settings.h"
#include "main/display/font.h"
#include "main/display/language.h"
#include "main/display/screen.h"
#include "main/display/skin.h"

void StartupDisplay(int tvMode) {
  InitScreen(tvMode == kTvModePal ? kHardwareModePal : kHardwareModeNtsc);
  ApplyScreenSettings(false);
  LoadFont("");
  LoadLanguage();
  const Settings& s = CurrentSettings();
  LoadFont(s.FONT_FILE);
  // Must precede the load, which picks the GUI or plain path by this flag.
  if (s.GUI_SKIN_FILE[0] != '\0') guiSkinInUse = true;
  LoadSkinPicture(kSkinCurrent);
  ClearScreen(GuiColour(1));
}
