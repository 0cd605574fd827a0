// The built-in command paths follow the language: Misc is UI string 14 and "/", each
// command path that prefix and its command's UI string.
#include <cstdio>
#include <cstring>

#include "main/config/settings.h"
#include "main/display/language.h"
#include "main/display/ui_strings.h"

namespace {

constexpr int kMiscString = 14;

struct Command {
  char (Settings::*field)[kCommandPathSize];
  int uiString;
};

constexpr Command kCommands[16] = {
    {&Settings::Misc_PS2Disc, 15},      {&Settings::Misc_FileBrowser, 16},
    {&Settings::Misc_PS2Browser, 17},   {&Settings::Misc_PS2Net, 18},
    {&Settings::Misc_PS2PowerOff, 19},  {&Settings::Misc_HddManager, 20},
    {&Settings::Misc_TextEditor, 21},   {&Settings::Misc_JpgViewer, 22},
    {&Settings::Misc_Configure, 23},    {&Settings::Misc_Load_CNFprev, 24},
    {&Settings::Misc_Load_CNFnext, 25}, {&Settings::Misc_Set_CNF_Path, 26},
    {&Settings::Misc_Load_CNF, 27},     {&Settings::Misc_ShowFont, 28},
    {&Settings::Misc_Debug_Info, 299},  {&Settings::Misc_About_KST, 323},
};

// A launch path naming a command by its previous name gets the command's new path.
void TranslateLaunchPath(Settings& s, char* path) {
  const size_t prefix = std::strlen(s.Misc);
  if (std::strncmp(path, s.Misc, prefix) != 0) return;
  const char* slash = std::strrchr(path, '/');
  const char* name = slash != nullptr ? slash + 1 : path;
  for (const Command& command : kCommands) {
    const char* field = s.*command.field;
    const char* commandName = std::strlen(field) >= prefix ? field + prefix : "";
    if (std::strcmp(name, commandName) == 0) {
      std::snprintf(path, kPathSize, "%s/%s", UiString(kMiscString), UiString(command.uiString));
      return;
    }
  }
}

}  // namespace

void RebuildCommandPaths() {
  Settings& s = CurrentSettings();
  if (s.Misc[0] != '\0') {
    for (int key = 0; key < kLaunchKeyCount; ++key)
      if (key < kKeySelect || s.LK_Set[key]) TranslateLaunchPath(s, s.LK_Path[key]);
  }
  BuildCommandPaths(s, UiString);
}
