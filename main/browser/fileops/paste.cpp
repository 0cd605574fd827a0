/*
 * Pastes clipboard entries one by one: each is checked, copied by CopyEntry and, for a cut,
 * deleted at its source. BeginPaste resets the job first, so a failure noted later belongs to this
 * paste. The first failure stops the loop and leaves finished entries where they are, and the
 * closing steps run either way.
 */
#include "main/browser/fileops/paste.h"

#include <cstdio>
#include <cstring>

#include "main/browser/fileops/copy_entry.h"
#include "main/browser/fileops/delete_entry.h"
#include "main/browser/fileops/fileops_strings.h"
#include "main/browser/fileops/op_paths.h"
#include "main/config/settings.h"
#include "main/display/ui_strings.h"

namespace {

// Screens are optional; without this one the text is dropped.
void Message(PasteJob& job, const char* text) {
  if (job.screens.showMessage != nullptr) job.screens.showMessage(text);
}

// A folder pasted into itself or a folder inside it would copy its own copy again at
// every level, until the depth limit stops it.
bool InsideItself(const char* destination, const char* sourceFolder, const FileEntry& entry) {
  if (!IsFolder(entry)) return false;
  char folder[kPathSize];
  // The closing "/" keeps "mass:DIR2/" from counting as inside "mass:DIR/".
  std::snprintf(folder, sizeof folder, "%s%s/", sourceFolder, entry.name);
  return std::strncmp(destination, folder, std::strlen(folder)) == 0;
}

}  // namespace

void BeginPaste(PasteJob& job) {
  job.bytesPasted = 0;
  job.pasteStart = job.screens.now != nullptr ? job.screens.now() : 0;
  job.failure[0] = '\0';
  job.boxShown = false;
}

int PasteClipboard(PasteJob& job, const char* destination, const char* sourceFolder, const FileEntry* entries,
                   int count, bool cut) {
  BeginPaste(job);
  Message(job, UiString(kUiPastingWait));
  int result = 0;
  // The paths are compared as text, so both must be spelled alike to be seen as the same folder.
  if (std::strcmp(destination, sourceFolder) == 0) {
    NoteFailure(job, "the destination is the folder the entries come from");
    result = -1;
  }
  for (int i = 0; i < count && result == 0; ++i) {
    const FileEntry& entry = entries[i];
    char line[kPathSize];
    std::snprintf(line, sizeof line, "%s%s %s", entry.name, IsFolder(entry) ? "/" : "", UiString(kUiPasting));
    Message(job, line);
    // Depth 0 starts without a handle or kind left from the previous entry.
    job.levels[0] = CopyLevel{};
    if (InsideItself(destination, sourceFolder, entry)) {
      NoteFailure(job, "%s%s/: a folder cannot be pasted into itself", sourceFolder, entry.name);
      result = -1;
      break;
    }
    result = CopyEntry(job, destination, sourceFolder, entry, 0);
    // Deletion waits for the entry's whole copy. If it fails, both copies remain and no further
    // entry is pasted.
    if (result == 0 && cut && DeleteEntry(sourceFolder, entry) < 0) {
      NoteFailure(job, "%s%s: copied, but the source cannot be deleted", sourceFolder, entry.name);
      result = -1;
    }
  }
  // Reached after success and failure alike, because the loop breaks rather than returns.
  if (job.screens.showBox != nullptr) job.screens.showBox(nullptr);
  if (result < 0) Message(job, UiString(kUiPasteFailed));
  return result;
}
