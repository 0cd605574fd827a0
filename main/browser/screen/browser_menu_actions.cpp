// The browser menu's file operations: each takes the highlighted or marked entries of
// the folder on screen, runs the operation with the browser's dialogs, and reports on
// the message line.
#include "main/browser/screen/browser_menu_actions.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "main/browser/screen/browser_menu.h"
#include "main/browser/fileops/delete_entry.h"
#include "main/browser/device_io/device_io.h"
#include "main/browser/dialogs/dialogs.h"
#include "main/browser/listing/file_list.h"
#include "main/browser/fileops/fileops_strings.h"
#include "main/browser/fileops/get_size.h"
#include "main/browser/fileops/make_folder.h"
#include "main/browser/fileops/op_paths.h"
#include "main/browser/fileops/paste.h"
#include "main/browser/fileops/rename_entry.h"
#include "main/display/icon_maker.h"
#include "main/display/screen_template.h"
#include "main/display/ui_strings.h"
#include "main/startup/input.h"
#include "main/startup/timer.h"

namespace {

constexpr int kNameLimit = 36;
// The MakeFolder result that is reported as an existing directory rather than as a general
// failure.
constexpr int kExists = -17;

// The marked entries in list order, or the highlighted one when none is marked.
std::vector<int> ChosenEntries(const BrowserState& state) {
  std::vector<int> chosen;
  if (state.markCount > 0) {
    for (int i = 0; i < state.count; ++i)
      if (state.marks[i] != 0) chosen.push_back(i);
  }
  // Also covers a mark count without a mark inside the list. The result stays empty when the
  // cursor is outside the list, as in an empty folder, so callers must accept no entries.
  if (chosen.empty() && state.cursor >= 0 && state.cursor < state.count) chosen.push_back(state.cursor);
  return chosen;
}

// Handed to the paste job as a callback. It reads the pad itself, because the browser's own input
// loop does not run during an operation.
bool AnyButtonPressed() {
  ReadInput();
  return newPress != 0;
}

PasteJob BrowserJob(int mode) {
  PasteJob job;
  job.mode = mode;
  job.showMode = listing.showMode;
  // The callbacks are matched by position, so this order must follow the members of `screens`.
  job.screens = {AskYesNo, ShowMessageBox, ShowMessage, AnyButtonPressed, TextInput, TimerNow};
  return job;
}

// Copy and cut touch no file: both replace the clipboard with copies of the entries and differ
// only in the flag that Paste passes on. The folder path is stored along with them because the
// browser may show another folder by the time of the paste.
void CopyOrCut(BrowserState& state, bool cut) {
  std::snprintf(clipboard.sourcePath, sizeof clipboard.sourcePath, "%s", state.path);
  clipboard.count = 0;
  for (int index : ChosenEntries(state)) clipboard.entries[clipboard.count++] = state.list[index];
  clipboard.cut = cut;
  SetBrowserMessage(state, UiString(kUiCopiedToClipboard));
}

void Paste(BrowserState& state, int mode) {
  PasteJob job = BrowserJob(mode);
  const int result = PasteClipboard(job, state.path, clipboard.sourcePath, clipboard.entries, clipboard.count,
                                    clipboard.cut);
  // After a failure the clipboard is kept, even for a cut, so the paste can be tried again. A
  // successful cut empties it, while copied entries can be pasted repeatedly. The list is read
  // again in either case.
  if (result < 0) {
    char line[kPathSize];
    if (job.failure[0] != '\0')
      std::snprintf(line, sizeof line, "%s (%s)", UiString(kUiPasteFailed), job.failure);
    else
      std::snprintf(line, sizeof line, "%s", UiString(kUiPasteFailed));
    SetBrowserMessage(state, line);
  } else if (clipboard.cut) {
    clipboard.count = 0;
  }
  RequestRefresh(state);
}

void NameWithSlash(const FileEntry& entry, char* out, size_t size) {
  std::snprintf(out, size, "%s%s", entry.name, IsFolder(entry) ? "/" : "");
}

// Removes the file at path when the user allows it: false when the icon command ends.
bool ClearIconFile(const char* path, const char* name) {
  // Opened only to learn whether the file exists; any error counts as absent. The handle is closed
  // before the question, and so before the removal.
  const DevHandle handle = DevOpen(path, FIO_O_RDONLY);
  if (handle < 0) return true;
  DevClose(handle);
  char question[256];
  std::snprintf(question, sizeof question, "\n\"%s\" %s.\n\n%s ?", name, UiString(kUiFileAlreadyExists),
                UiString(kUiOverwriteIt));
  if (AskYesNo(question) != 1) return false;
  DevRemove(path);
  return true;
}

}  // namespace

void MenuCopy(BrowserState& state) { CopyOrCut(state, false); }
void MenuCut(BrowserState& state) { CopyOrCut(state, true); }

void MenuPaste(BrowserState& state, bool rename) { Paste(state, rename ? kPasteRename : kPastePlain); }
// The folder on screen is the target, so it alone decides the direction: a card there means
// pasting into a card, anything else means pasting from one. The menu offers this item only when
// one side is a card.
void MenuMcPaste(BrowserState& state) { Paste(state, IsCardPath(state.path) ? kPasteIntoCard : kPasteFromCard); }
void MenuPsuPaste(BrowserState& state) { Paste(state, IsCardPath(state.path) ? kPasteImport : kPasteExport); }

void MenuDelete(BrowserState& state) {
  const std::vector<int> chosen = ChosenEntries(state);
  if (chosen.empty()) return;
  char question[kPathSize];
  if (state.markCount > 0) {
    std::snprintf(question, sizeof question, "%s", UiString(kUiMarkFilesDelete));
  } else {
    char name[300];
    NameWithSlash(state.list[chosen[0]], name, sizeof name);
    std::snprintf(question, sizeof question, "%s\n%s ?", name, UiString(kUiDelete));
  }
  if (AskYesNo(question) != 1) return;
  // The cursor will return to the entry above the first chosen one: with 3 and 5 chosen, that is
  // entry 2. The name is copied now because the refresh after the deletions reads the list anew,
  // and positions may shift.
  const int before = chosen[0] > 0 ? chosen[0] - 1 : 0;
  char restore[256];
  std::snprintf(restore, sizeof restore, "%s", state.list[before].name);
  // The list in memory is not reloaded inside this loop, so the collected indices stay valid while
  // the files disappear.
  for (int index : chosen) {
    const FileEntry& entry = state.list[index];
    char name[300];
    char line[kPathSize];
    NameWithSlash(entry, name, sizeof name);
    std::snprintf(line, sizeof line, "%s %s", name, UiString(kUiDeleting));
    ShowMessage(line);
    const int result = DeleteEntry(state.path, entry);
    // The first failure ends the run: entries deleted before it stay deleted and later ones are
    // not tried. The refresh then asks for the highlighted name instead of the entry above.
    if (result < 0) {
      std::snprintf(line, sizeof line, "%s Err=%d", UiString(kUiDeleteFailed), result);
      SetBrowserMessage(state, line);
      RequestRefresh(state, state.list[state.cursor].name);
      return;
    }
  }
  RequestRefresh(state, restore);
}

// Works on the highlighted entry and ignores marks; the menu disables the item while any are set.
void MenuRename(BrowserState& state) {
  if (state.cursor < 0 || state.cursor >= state.count) return;
  const FileEntry entry = state.list[state.cursor];
  char name[256];
  std::snprintf(name, sizeof name, "%s", entry.name);
  // Leaving the input without a result, or with an empty name, changes nothing.
  if (TextInput(name, kNameLimit) <= 0 || name[0] == '\0') return;
  if (RenameEntry(state.path, entry, name) < 0) {
    SetBrowserMessage(state, UiString(kUiRenameFailed));
    return;
  }
  // Passing the new name lets the cursor follow the renamed entry.
  RequestRefresh(state, name);
}

void MenuNewDir(BrowserState& state) {
  char name[256] = "";
  if (TextInput(name, kNameLimit) <= 0 || name[0] == '\0') return;
  const int result = MakeFolder(state.path, name);
  // An existing folder and other failures only set a message; the list is read again just when a
  // folder was made, with the cursor meant for it.
  if (result == kExists) {
    SetBrowserMessage(state, UiString(kUiDirectoryExists));
  } else if (result < 0) {
    SetBrowserMessage(state, UiString(kUiNewDirFailed));
  } else {
    char line[kPathSize];
    std::snprintf(line, sizeof line, "%s: %s", UiString(kUiCreatedFolder), name);
    SetBrowserMessage(state, line);
    RequestRefresh(state, name);
  }
}

// Writes two files into the current folder: icon.sys with the title, then the model icon.icn with
// a text drawn in it. Each has its own overwrite question, and the answers weigh differently:
// refusing the first ends the command with nothing written, refusing the second keeps the old
// model beside the new icon.sys.
void MenuNewIcon(BrowserState& state) {
  char title[256];
  std::snprintf(title, sizeof title, "%s", UiString(kUiIconTitle));
  if (TextInput(title, kNameLimit) <= 0 || title[0] == '\0') return;
  char folder[kPathSize];
  PreparePath(state.path, folder);
  char path[kPathSize];
  std::snprintf(path, sizeof path, "%sicon.sys", folder);
  if (!ClearIconFile(path, "icon.sys")) return;
  // The model name given here must match the file written below, as icon.sys refers to it.
  WriteIconSys(title, "icon.icn", path);
  char text[256];
  std::snprintf(text, sizeof text, "%s", UiString(kUiIconText));
  TextInput(text, kNameLimit);  // whatever it holds when closed is drawn
  std::snprintf(path, sizeof path, "%sicon.icn", folder);
  if (ClearIconFile(path, "icon.icn")) WriteIconModel(text, path);
  RequestRefresh(state);
}

void MenuGetSize(BrowserState& state) {
  ShowMessage(UiString(kUiCheckingSize));
  // Marked entries may lie apart in the list, while ShowSize takes one array and a count, so they
  // are gathered first.
  std::vector<FileEntry> entries;
  for (int index : ChosenEntries(state)) entries.push_back(state.list[index]);
  char message[kPathSize];
  ShowSize(message, sizeof message, state.path, entries.data(), static_cast<int>(entries.size()));
  SetBrowserMessage(state, message);
}
