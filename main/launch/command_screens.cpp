#include "main/launch/command_screens.h"

#include <cstdio>
#include <cstring>

#include "main/browser/screen/browse_for_path.h"
#include "main/browser/screen/browser_state.h"
#include "main/browser/device_io/device_io.h"
#include "main/browser/listing/file_list.h"
#include "main/config/settings.h"
#include "main/config/settings_screens.h"
#include "main/editor/text_editor_screen.h"
#include "main/hddman/hdd_manager_screen.h"
#include "main/launch/launch_path.h"
#include "main/viewer/picture_viewer.h"

// The file manager opens at its device list. A program inside a card image is started
// here, while the browser's mount of the image still stands, and the image is unmounted
// when the start failed; every other program is started by the caller.
bool CommandFileBrowser(char* chosenPath) {
  lastBrowsedPath[0] = '\0';
  if (BrowseForPath(chosenPath, kBrowseFileManager) != 1) return false;
  if (std::strncmp(chosenPath, "vmc", 3) != 0) return true;
  LaunchPath(chosenPath);
  UnmountAllBrowserMounts();
  return false;
}

bool CommandChooseCnfFile(char* path) {
  char chosen[kPathSize];
  if (BrowseForPath(chosen, kBrowseCnf) != 1) return false;
  std::snprintf(path, kPathSize, "%s", chosen);
  return true;
}
void CommandHddManager() { HddManagerScreen(); }
void CommandTextEditor() { TextEditorScreen(); }

namespace {
// The viewer lists folders as the browser does in its JPEG mode.
int ListForViewer(const char* folder, FileEntry* list) {
  return BuildFileList(folder, ModeFilter(kBrowseViewerJpg), list, kBrowseViewerJpg);
}
}  // namespace

void CommandJpgViewer() { PictureViewer(ListForViewer); }
void CommandConfigure(char* message, char* fileName) { ConfigureMenu(message, fileName); }
