// Paste: every clipboard entry copied into the destination folder in the chosen mode,
// a cut's sources deleted once their copy succeeded.
#pragma once

#include "main/browser/file_entry.h"
#include "main/browser/paste_job.h"

// The mode of a paste menu item: "Paste" (0, or 5 with Square), "mcPaste" (2 into a
// card folder, else 1), "psuPaste" (4 into a card folder, else 3).
enum PasteMenuItem { kMenuPaste = 2, kMenuMcPaste = 3, kMenuPsuPaste = 4 };
int PasteModeFor(int menuItem, bool square, const char* currentFolder);

// Starts the job's byte count and clock.
void BeginPaste(PasteJob& job);

// Copies entries[0..count) of sourceFolder into destination (folder paths ending in
// "/"), deleting each source after its copy when cut is set. 0, or -1 at the first
// failure (the message line then shows "Paste Failed"). Pasting into the folder the
// entries came from does nothing and fails.
int PasteClipboard(PasteJob& job, const char* destination, const char* sourceFolder, const FileEntry* entries,
                   int count, bool cut);
