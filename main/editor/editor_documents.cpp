#include "main/editor/editor_documents.h"

#include <cstdio>
#include <cstring>

#include "main/browser/screen/browse_for_path.h"
#include "main/browser/device_io/device_io.h"
#include "main/browser/dialogs/dialogs.h"
#include "main/display/screen.h"
#include "main/display/screen_pause.h"
#include "main/display/screen_template.h"
#include "main/display/ui_strings.h"
#include "main/editor/text_file.h"

namespace {

constexpr int kFileNameLimit = 36;
// Asked when a save cannot keep the original until the new text is complete.
constexpr char kWriteInPlaceQuestion[] = "No Room For A Second Copy. Overwrite The File ?";

void Announce(const char* text) {
  // Once per display buffer, so the pause shows the message whichever buffer is up.
  ShowMessage(text);
  ShowMessage(text);
  PauseMillis(kEditorMessagePauseMillis);
}

bool OnDisc(const char* path) { return std::strncmp(path, "cdfs", 4) == 0; }

// A save to a partition leaves it unmounted: the slot is the digit after "pfs".
void ReleasePartition(const char* prepared) {
  if (std::strncmp(prepared, "pfs", 3) == 0 && prepared[3] >= '0' && prepared[3] <= '9')
    UnmountPartitionSlot(prepared[3] - '0');
}

bool WriteDocument(EditorWindow& w) {
  if (w.path[0] == '\0' || OnDisc(w.path)) return false;
  char prepared[kPathSize];
  if (PreparePath(w.path, prepared) < 0 || OnDisc(prepared)) return false;
  int result = SaveTextFile(prepared, w.text);
  if (result == kSaveNeedsInPlace && AskYesNo(kWriteInPlaceQuestion) == 1)
    result = WriteTextFileInPlace(prepared, w.text);
  const bool written = result == 0;
  ReleasePartition(prepared);
  return written;
}

// The folder part of a chosen path, with a '/' (or ':') at its end, and the name after.
void SplitPath(const char* path, char* folder, char* name) {
  const char* slash = std::strrchr(path, '/');
  if (slash == nullptr) slash = std::strchr(path, ':');
  const int cut = slash == nullptr ? 0 : static_cast<int>(slash - path) + 1;
  std::snprintf(folder, kPathSize, "%.*s", cut, path);
  std::snprintf(name, kFileNameLimit + 1, "%s", path + cut);
}

}  // namespace

bool NewDocument(EditorSession& e, int window) {
  EditorWindow& w = e.windows[window];
  FreeWindow(w);
  w.lineEndMode = kLineEndCrLf;
  w.isNew = true;
  w.inUse = true;
  w.saved = false;
  ResetEditorStateFor(e);
  Announce(UiString(248));  // "File Created"
  return true;
}

bool OpenDocument(EditorSession& e, int window) {
  EditorWindow& w = e.windows[window];
  bool opened = false;
  if (BrowseForPath(w.path, kBrowseAnyFile) == 1) {
    char prepared[kPathSize];
    if (PreparePath(w.path, prepared) >= 0 && ReadTextFile(prepared, &w.text) == 0) {
      w.lineEndMode = DetectLineEnd(w.text.data(), TextLength(w));
      // A text without any line end gets the convention of a new document.
      if (w.lineEndMode == kLineEndFree) w.lineEndMode = kLineEndCrLf;
      w.isNew = false;
      w.inUse = true;
      w.saved = false;
      opened = true;
    }
  }
  if (!opened) FreeWindow(w);
  ResetEditorStateFor(e);
  Announce(UiString(opened ? 250 : 251));  // "File Opened" / "Failed Opening File"
  return opened;
}

void CloseDocument(EditorSession& e, int window) {
  EditorWindow& w = e.windows[window];
  char message[kPathSize + 64];
  if (w.isNew)
    std::snprintf(message, sizeof message, "%s", UiString(253));  // "File Not Yet Saved Closed"
  else
    std::snprintf(message, sizeof message, UiString(254), w.path);  // "File %s Closed"
  FreeWindow(w);
  ResetEditorStateFor(e);
  Announce(message);
}

bool SaveDocument(EditorSession& e, int window) {
  EditorWindow& w = e.windows[window];
  const bool saved = WriteDocument(w);
  if (saved) {
    w.saved = true;
    w.inUse = true;
  }
  Announce(UiString(saved ? 255 : 256));  // "File Saved" / "Failed Saving File"
  return saved;
}

bool SaveDocumentAs(EditorSession& e, int window) {
  EditorWindow& w = e.windows[window];
  char oldPath[kPathSize], folder[kPathSize], name[kFileNameLimit + 1];
  std::snprintf(oldPath, sizeof oldPath, "%s", w.path);
  const char* slash = std::strrchr(oldPath, '/');
  std::snprintf(name, sizeof name, "%s", slash == nullptr ? "" : slash + 1);
  w.path[0] = '\0';
  bool saved = false;
  const int chosen = BrowseForPath(w.path, kBrowseSaveTarget);
  if (chosen >= 0 && !OnDisc(w.path)) {
    if (chosen == 1) {
      SplitPath(w.path, folder, name);  // a file was picked: its name is proposed
    } else {
      std::snprintf(folder, sizeof folder, "%s", w.path);
    }
    ShowMessage(UiString(257));  // "Enter File Name."
    if (TextInput(name, kFileNameLimit) > 0 && name[0] != '\0') {
      const size_t length = std::strlen(folder);
      const bool joined = length == 0 || folder[length - 1] == '/' || folder[length - 1] == ':';
      std::snprintf(w.path, sizeof w.path, "%s%s%s", folder, joined ? "" : "/", name);
      saved = WriteDocument(w);
    }
  }
  if (saved) {
    w.saved = true;
    w.isNew = false;
    w.inUse = true;
  } else {
    std::snprintf(w.path, sizeof w.path, "%s", oldPath);
  }
  Announce(UiString(saved ? 255 : 256));
  return saved;
}
