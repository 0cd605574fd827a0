// The built-in command paths follow the language: Misc is UI string 14 and "/", each
// command path that prefix and its command's UI string.
#include <cstdio>
#include <cstring>

#include "main/config/settings.h"
#include "main/display/language.h"
#include "main/display/ui_strings.h"

namespace {

// The command a launch path names by its previous command path (the part after its last
// "/" equals a command field without the Misc prefix), or null.
const CommandField* NamedCommand(const Settings& s, const char* path) {
  const size_t prefix = std::strlen(s.Misc);
  if (std::strncmp(path, s.Misc, prefix) != 0) return nullptr;
  const char* slash = std::strrchr(path, '/');
  const char* name = slash != nullptr ? slash + 1 : path;
  for (const CommandField& command : commandFields) {
    const char* field = s.*command.field;
    const char* commandName = std::strlen(field) >= prefix ? field + prefix : "";
    if (std::strcmp(name, commandName) == 0) return &command;
  }
  return nullptr;
}

}  // namespace

void RebuildCommandPaths() {
  Settings& s = CurrentSettings();
  const CommandField* named[kLaunchKeyCount] = {};
  if (s.Misc[0] != '\0') {
    for (int key = 0; key < kLaunchKeyCount; ++key)
      if (key < kKeySelect || s.LK_Set[key]) named[key] = NamedCommand(s, s.LK_Path[key]);
  }
  BuildCommandPaths(s, UiString);
  // A translated launch path is its command's new path exactly as stored, so it keeps
  // matching the command even when a long text did not fit the command field.
  for (int key = 0; key < kLaunchKeyCount; ++key)
    if (named[key] != nullptr)
      std::snprintf(s.LK_Path[key], kPathSize, "%s", s.*named[key]->field);
}
