/*
 * Saves the GUI block of the settings to a skin file and reads such a file back into the running
 * display. Saving goes from the choice of folder and name to the write, and a negative code from
 * either step picks the failure message. Loading applies the entries first and only then refreshes
 * the screen and the skin picture, so both see the new values. Each dialog owns one path buffer,
 * which the browser fills and the result message shows.
 */
#include "main/config/skin_file.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "main/browser/screen/browse_for_path.h"
#include "main/browser/device_io/device_io.h"
#include "main/browser/dialogs/dialogs.h"
#include "main/config/config_file.h"
#include "main/config/settings.h"
#include "main/config/settings_screen.h"
#include "main/display/screen.h"
#include "main/display/screen_template.h"
#include "main/display/skin.h"
#include "main/display/ui_strings.h"

namespace {

constexpr int kUiFailedToSave = 40;
constexpr int kUiSaved = 43;
constexpr int kUiFailedWriting = 44;
constexpr int kUiFailedToLoad = 45;
constexpr int kUiLoadedConfig = 46;
constexpr int kUiFailedSavingFile = 256;
constexpr int kUiEnterFileName = 257;
constexpr int kSkinNameLimit = 36;
constexpr int kNotSaved = -3;

int WriteBytes(const char* prepared, const char* bytes, int length) {
  const DevHandle handle = DevOpen(prepared, FIO_O_WRONLY | FIO_O_CREAT | FIO_O_TRUNC);
  if (handle < 0) return -1;
  const int written = DevWrite(handle, bytes, length);
  DevClose(handle);
  // A short write has its own code because the old content is already truncated by then, which
  // tells WriteSkinFile to put it back.
  return written == length ? length : -2;
}

// "STRING "PATH"." on the message line at once.
void ShowResult(int uiString, const char* path) {
  char message[kPathSize + 64];
  std::snprintf(message, sizeof message, "%s \"%s\".", UiString(uiString), path);
  ShowMessage(message);
}

// Picks the place and the name; the path to write, or kNotSaved.
int ChooseSkinTarget(char* path) {
  path[0] = '\0';
  const int picked = pickPath(path, kBrowseSkinCnfSave);
  // Nothing was picked, or the place is on a disc, which cannot be written.
  if (path[0] == '\0' || std::strncmp(path, "cdfs", 4) == 0) return kNotSaved;
  ShowMessage(UiString(kUiEnterFileName));
  char name[kPathSize] = "";
  // Result 1 is a picked file: "mc0:/SKINS/A.CNF" is split into the folder "mc0:/SKINS/" and the
  // name "A.CNF", which the user can then edit. Other results from 0 up start with an empty name.
  if (picked == 1) {
    char* slash = std::strrchr(path, '/');
    if (slash == nullptr) return kNotSaved;
    std::snprintf(name, sizeof name, "%s", slash + 1);
    slash[1] = '\0';
  }
  if (picked < 0) return kNotSaved;
  name[kSkinNameLimit] = '\0';
  if (TextInput(name, kSkinNameLimit) <= 0) return kNotSaved;
  const size_t length = std::strlen(path);
  const bool separated = length > 0 && (path[length - 1] == '/' || path[length - 1] == ':');
  // Joined in a separate string because path is both a source and the destination.
  const std::string target = std::string(path) + (separated ? "" : "/") + name;
  std::snprintf(path, kPathSize, "%s", target.c_str());
  return 0;
}

}  // namespace

int WriteSkinFile(const char* path) {
  char prepared[kPathSize];
  if (PreparePath(path, prepared) < 0) return -1;
  std::string text;
  FormatGuiBlock(text);
  int previousLength = 0;
  // Has to be read before WriteBytes opens the file, since opening truncates it.
  char* previous = ReadWholeFileSized(path, &previousLength);
  const int result = WriteBytes(prepared, text.data(), static_cast<int>(text.size()));
  if (result == -2 && previous != nullptr) WriteBytes(prepared, previous, previousLength);
  delete[] previous;
  return result;
}

int ReadSkinFile(const char* path) {
  char* text = ReadWholeFile(path);
  if (text == nullptr) return -1;
  char* cursor = text;
  char* name = nullptr;
  char* value = nullptr;
  while (NextConfigEntry(&cursor, &name, &value)) ApplyGuiEntry(name, value);
  delete[] text;
  ApplyScreenSettings(false);
  LoadSkinPicture(kSkinCurrent);
  return 0;
}

void SaveSkinDialog() {
  char path[kPathSize];
  int result = ChooseSkinTarget(path);
  if (result == 0) result = WriteSkinFile(path);
  const int uiString = result >= 0    ? kUiSaved
                       : result == -1 ? kUiFailedToSave
                       : result == -2 ? kUiFailedWriting
                                      : kUiFailedSavingFile;
  ShowResult(uiString, path);
}

void LoadSkinDialog() {
  char path[kPathSize] = "";
  pickPath(path, kBrowseAnyFile);
  ShowResult(ReadSkinFile(path) == 0 ? kUiLoadedConfig : kUiFailedToLoad, path);
}
