// The browser's modal loop: opening in the mode's starting folder, one key action per
// pass, rebuilding, scrolling and drawing, and leaving with the mounts undone.
#include "main/browser/screen/browse_for_path.h"

#include <cstdio>
#include <cstring>

#include "main/browser/screen/browser_draw.h"
#include "main/browser/screen/browser_keys.h"
#include "main/browser/screen/browser_navigation.h"
#include "main/browser/screen/browser_settings.h"
#include "main/browser/device_io/device_io.h"
#include "main/browser/listing/file_list.h"
#include "main/config/settings.h"
#include "main/display/screen.h"
#include "main/launch/disc_check.h"
#include "main/startup/input.h"

namespace {

FileEntry fileList[kFileListSize];

void OpenBrowser(BrowserState& state, int mode) {
  state.mode = mode;
  state.list = fileList;
  std::snprintf(state.filter, sizeof state.filter, "%s", ModeFilter(mode));
  if (mode == kBrowseMassIrx || (mode >= 2 && IsMiscFolder(lastBrowsedPath)))
    state.path[0] = '\0';
  else
    std::snprintf(state.path, sizeof state.path, "%s", lastBrowsedPath);
  UnmountAllBrowserMounts();
  listing.sortMode = kSortFilename;
  listing.showMode = kShowDetails;
  ForgetTitleFontFailure();
  clipboard.sourcePath[0] = '\0';
  clipboard.count = 0;
  clipboard.cut = false;
  state.showingResult = false;
  state.refresh = true;
  UpdateRowGeometry(state);
}

// A program chosen inside a card image is started after the browser closes: its image
// stays mounted for that.
bool KeepsCardImage(const BrowserState& state, const char* resultPath) {
  return state.mode == kBrowseFileManager && state.result == 1 && std::strncmp(resultPath, "vmc", 3) == 0;
}

}  // namespace

int BrowseForPath(char* path, int mode) {
  static BrowserState state;
  state = BrowserState{};
  OpenBrowser(state, mode);
  char result[kPathSize] = "";
  bool drewLast = false;
  while (!state.leave) {
    WaitPadReady(0, 0);
    if (ReadInput() != 0 && newPress != 0) HandleBrowserKeys(state, newPress, result);
    if (state.leave) break;
    if (state.refresh) RebuildList(state);
    UpdateRowGeometry(state);
    ClampScroll(state);
    if (std::strncmp(state.path, "cdfs", 4) == 0 && CurrentSettings().Init_CDVD_Check) CheckDisc();
    // Drawn on the frame of a change and the one after it, for both display buffers.
    if (state.redraw || drewLast) {
      DrawBrowser(state);
      drewLast = state.redraw;
      state.redraw = false;
    }
    PresentScreen();
  }
  if (state.result >= 0) {
    std::snprintf(lastBrowsedPath, sizeof lastBrowsedPath, "%s", state.path);
    std::snprintf(path, kPathSize, "%s", result);
  }
  if (!KeepsCardImage(state, result)) UnmountAllBrowserMounts();
  return state.result;
}
