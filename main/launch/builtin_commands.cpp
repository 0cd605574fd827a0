/*
 * Matches a launch path against the command paths in the current settings and runs the command
 * that belongs to it. LaunchPath calls RunBuiltinCommand, and the file browser command can call
 * LaunchPath again with the chosen program, so the two may nest. Commands that open a screen of
 * their own mostly switch to the plain skin first; several clear or fill the shared statusMessage.
 */
#include "main/launch/builtin_commands.h"

#include <cctype>
#include <cstring>

#include "main/config/config_pages.h"
#include "main/config/settings.h"
#include "main/display/font.h"
#include "main/display/language.h"
#include "main/display/screen_template.h"
#include "main/display/show_font_screen.h"
#include "main/display/skin.h"
#include "main/display/ui_strings.h"
#include "main/launch/command_screens.h"
#include "main/launch/launch_path.h"
#include "main/launch/launch_strings.h"
#include "main/launch/play_disc.h"
#include "main/platform/kernel.h"
#include "main/platform/poweroff.h"
#include "main/startup/info_screens.h"
#include "main/startup/main_loop.h"
#include "main/startup/modules.h"

namespace {

bool EqualIgnoringCase(const char* a, const char* b) {
  // The casts matter because tolower is undefined for negative values, which a plain char above
  // 127 can have.
  for (; *a != '\0' && *b != '\0'; ++a, ++b)
    if (std::tolower(static_cast<unsigned char>(*a)) != std::tolower(static_cast<unsigned char>(*b)))
      return false;
  // One of the strings has ended here, so the characters are equal only if both have: "MISC/A"
  // does not match "MISC/AB".
  return *a == *b;
}

bool GuiSkinConfigured() { return CurrentSettings().GUI_SKIN_FILE[0] != '\0'; }

// The screens opened from the menu show the plain skin; the main loop brings the GUI
// skin back when the command returns.
void UsePlainSkin() {
  if (GuiSkinConfigured()) SelectPlainSkin();
}

void FileBrowser() {
  UsePlainSkin();
  statusMessage[0] = '\0';
  static char chosen[kPathSize];
  // The buffer is static and still holds the last choice, so it is emptied before the browser
  // runs; an empty result then starts nothing.
  chosen[0] = '\0';
  if (CommandFileBrowser(chosen) && chosen[0] != '\0') LaunchPath(chosen);
}

void PowerOff() {
  statusMessage[0] = '\0';
  // Shown before the shutdown is requested, so the message is up while the console goes down.
  ShowMessage(UiString(kUiPoweringOff));
  SetUpPowerOff();
  poweroffShutdown();
  ArmPowerOffFollowUp();
}

void Configure() {
  UsePlainSkin();
  if (GuiSkinConfigured()) {
    LoadLanguage();
    LoadFont(CurrentSettings().FONT_FILE);
  }
  CommandConfigure(statusMessage, cnfFileName);
  // The settings are fetched again here because the menu may just have changed them.
  if (CurrentSettings().Init_CDVD_Check) LoadCdvdModule();
}

void SetCnfPath() {
  static char chosen[kPathSize];
  // Copies the whole buffer length, so CNF_Path must be at least kPathSize bytes long. A cancelled
  // choice leaves the setting alone.
  std::memcpy(chosen, CurrentSettings().CNF_Path, sizeof chosen);
  if (CommandChooseCnfFile(chosen)) SetCnfPathFromChoice(chosen);
}

}  // namespace

bool RunBuiltinCommand(const char* path) {
  const Settings& s = CurrentSettings();
  // Built anew on each call, since the paths come from settings that a command such as
  // LoadNextConfig can replace. The lambdas capture nothing, which is what lets them convert to
  // plain function pointers.
  const struct {
    const char* commandPath;
    void (*run)();
  } commands[] = {
      {s.Misc_PS2Disc, PlayDisc},
      {s.Misc_FileBrowser, FileBrowser},
      {s.Misc_PS2Browser, [] { Exit(0); }},
      {s.Misc_PS2Net,
       [] {
         statusMessage[0] = '\0';
         LoadNetServices();
       }},
      {s.Misc_PS2PowerOff, PowerOff},
      {s.Misc_HddManager,
       [] {
         UsePlainSkin();
         CommandHddManager();
       }},
      {s.Misc_TextEditor,
       [] {
         UsePlainSkin();
         CommandTextEditor();
       }},
      {s.Misc_JpgViewer,
       [] {
         UsePlainSkin();
         CommandJpgViewer();
       }},
      {s.Misc_Configure, Configure},
      {s.Misc_Load_CNFprev, LoadPreviousConfig},
      {s.Misc_Load_CNFnext, LoadNextConfig},
      {s.Misc_Set_CNF_Path, SetCnfPath},
      {s.Misc_Load_CNF, LoadConfigPage},
      {s.Misc_ShowFont, ShowFontScreen},
      {s.Misc_Debug_Info,
       [] {
         UsePlainSkin();
         DebugInfoScreen();
       }},
      {s.Misc_About_KST,
       [] {
         UsePlainSkin();
         AboutScreen();
       }},
  };
  for (const auto& command : commands) {
    // A blank setting disables its command instead of matching an empty path. If two settings hold
    // the same path, the earlier row wins.
    if (command.commandPath[0] != '\0' && EqualIgnoringCase(path, command.commandPath)) {
      command.run();
      return true;
    }
  }
  return false;
}
