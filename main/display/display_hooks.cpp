// What the start-up, the module loaders and the configuration pages ask of the display.
#include "main/config/config_pages.h"
#include "main/config/settings.h"
#include "main/display/font.h"
#include "main/display/language.h"
#include "main/display/screen.h"
#include "main/display/screen_template.h"
#include "main/display/skin.h"
#include "main/platform/ee_debug.h"
#include "main/startup/modules.h"

void ShowModuleMessage(const char* text) {
  if (gsGlobal == nullptr) {
    EeDebugPrintf("%s\n", text);  // before the screen is set up
    return;
  }
  ShowMessage(text);
}

void ReloadGuiSkinAfterNetServices() {
  if (CurrentSettings().GUI_SKIN_FILE[0] != '\0') SelectGuiSkin();
}

// After a configuration page was read: screen, the main menu's picture, language, font.
void ApplyDisplayAfterConfigRead() {
  ApplyScreenSettings(false);
  SelectGuiSkin();
  LoadLanguage();
  LoadFont(CurrentSettings().FONT_FILE);
}
