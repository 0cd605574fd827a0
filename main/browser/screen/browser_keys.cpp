#include "main/browser/screen/browser_keys.h"

#include <cstdio>
#include <cstring>

#include "main/browser/screen/browser_menu.h"
#include "main/browser/screen/browser_navigation.h"
#include "main/browser/screen/browser_settings.h"
#include "main/browser/screen/browser_strings.h"
#include "main/browser/listing/file_list.h"
#include "main/browser/dialogs/path_pad.h"
#include "main/display/ui_strings.h"
#include "main/launch/kst_path.h"
#include "main/launch/launch_path.h"
#include "main/startup/input.h"

namespace {

void Leave(BrowserState& state, int result) {
  state.leave = true;
  state.result = result;
}

// R3 on a folder: the browser goes to the launch folder, in browser path form ("mass:APPS/"
// becomes "mass:/APPS/").
void JumpToLaunchFolder(BrowserState& state) {
  char folder[kPathSize];
  std::snprintf(folder, sizeof folder, "%s", KestrelDir);
  const char* colon = std::strchr(folder, ':');
  if (colon != nullptr && colon[1] != '/' && std::strlen(folder) + 1 < sizeof folder) {
    const size_t at = static_cast<size_t>(colon - folder) + 1;
    std::memmove(folder + at + 1, folder + at, std::strlen(folder + at) + 1);
    folder[at] = '/';
  }
  std::snprintf(state.path, sizeof state.path, "%s", folder);
  RequestRefresh(state);
}

void OpenPathPad(BrowserState& state) {
  const char* chosen = PathPadScreen(state.path);
  state.redraw = true;
  if (chosen == nullptr) return;
  PathPadFolder(chosen, state.path);
  RequestRefresh(state);
}

void ToggleFilter(BrowserState& state) {
  const char* modeFilter = ModeFilter(state.mode);
  std::snprintf(state.filter, sizeof state.filter, "%s",
                std::strcmp(state.filter, modeFilter) == 0 ? "*" : modeFilter);
  RequestRefresh(state);
}

// out = folder + name; false when the whole path does not fit, for a cut path names
// another file (the start of a longer name, or nothing at all).
bool JoinChoicePath(char* out, const char* folder, const char* name) {
  const int length = std::snprintf(out, kPathSize, "%s%s", folder, name);
  return length >= 0 && length < kPathSize;
}

// The message for a file whose full path is longer than a path can be.
void ShowPathTooLong(BrowserState& state, const char* name) {
  char text[kPathSize];
  std::snprintf(text, sizeof text, "%s %s.", name, UiString(kUiIsNotFound));
  SetBrowserMessage(state, text);
}

void HandleModeKeys(BrowserState& state, uint32_t pressed, char* resultPath) {
  const bool haveEntry = state.cursor >= 0 && state.cursor < state.count;
  if (state.mode == 9 && (pressed & kButtonStart) != 0) {
    std::snprintf(resultPath, kPathSize, "%s", state.path);
    Leave(state, 0);
  } else if (state.mode == 14 && (pressed & kButtonStart) != 0) {
    if (haveEntry && !IsFolder(state.list[state.cursor])) {
      const char* name = state.list[state.cursor].name;
      char chosen[kPathSize];
      if (!JoinChoicePath(chosen, state.path, name)) {
        ShowPathTooLong(state, name);
        return;
      }
      std::snprintf(resultPath, kPathSize, "%s", chosen);
      Leave(state, 1);
    } else {
      std::snprintf(resultPath, kPathSize, "%s", state.path);
      Leave(state, 0);
    }
  } else if (state.mode == 0) {
    if ((pressed & kButtonR1) != 0) RunBrowserMenu(state);
    else if ((pressed & CancelButton()) != 0) ToggleMarkAndAdvance(state);
    else if ((pressed & kButtonSquare) != 0) ReverseMarks(state);
    else if ((pressed & kButtonSelect) != 0) Leave(state, -1);
  } else {
    if ((pressed & kButtonSquare) != 0) ToggleFilter(state);
    else if ((pressed & CancelButton()) != 0) Leave(state, -1);
  }
}

}  // namespace

void ChooseFile(BrowserState& state, const FileEntry& entry, bool fromLaunchFolder, char* resultPath) {
  // A host file name may hold a line break; such a path would split the configuration
  // line it is saved in, so it is not handed on.
  if (std::strpbrk(entry.name, "\r\n") != nullptr) {
    char text[64];
    std::snprintf(text, sizeof text, "%s %s", UiString(11), UiString(171));  // "Bogus Path"
    SetBrowserMessage(state, text);
    return;
  }
  char chosen[kPathSize];
  if (!JoinChoicePath(chosen, fromLaunchFolder ? "KST:/" : state.path, entry.name)) {
    ShowPathTooLong(state, entry.name);
    return;
  }
  // MISC entries are commands, not files: they need no program check. A KST:/ choice is
  // checked where it leads.
  char checked[kPathSize];
  if (ResolveKstPath(checked, chosen) == 0) checked[0] = '\0';
  if ((state.mode == 0 || state.mode == 1) && !IsMiscFolder(state.path) && CheckElfHeader(checked) <= 0) {
    char text[kPathSize];
    std::snprintf(text, sizeof text, "%s.", UiString(kUiNotAnElf));
    SetBrowserMessage(state, text);
    return;
  }
  std::snprintf(resultPath, kPathSize, "%s", chosen);
  Leave(state, 1);
}

void HandleBrowserKeys(BrowserState& state, uint32_t pressed, char* resultPath) {
  if (pressed == 0) return;
  state.showingResult = false;
  state.redraw = true;
  const bool haveEntry = state.cursor >= 0 && state.cursor < state.count;
  if ((pressed & kButtonUp) != 0) {
    --state.cursor;
  } else if ((pressed & kButtonDown) != 0) {
    ++state.cursor;
  } else if ((pressed & kButtonLeft) != 0) {
    state.cursor -= state.rows / 2;
  } else if ((pressed & kButtonRight) != 0) {
    state.cursor += state.rows / 2;
  } else if ((pressed & kButtonTriangle) != 0) {
    GoUp(state);
  } else if ((pressed & OkButton()) != 0) {
    if (!haveEntry) return;
    const FileEntry& entry = state.list[state.cursor];
    if (IsFolder(entry)) EnterFolder(state, entry.name);
    else ChooseFile(state, entry, false, resultPath);
  } else if ((pressed & kButtonR3) != 0) {
    if (!haveEntry) return;
    const FileEntry& entry = state.list[state.cursor];
    if (IsFolder(entry)) JumpToLaunchFolder(state);
    else ChooseFile(state, entry, true, resultPath);
  } else if ((pressed & kButtonR2) != 0) {
    OpenPathPad(state);
  } else if ((pressed & kButtonL1) != 0) {
    if (RunBrowserSettings()) RequestRefresh(state);
  } else {
    HandleModeKeys(state, pressed, resultPath);
  }
}
