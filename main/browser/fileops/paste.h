// Paste: every clipboard entry copied into the destination folder in the chosen mode,
// a cut's sources deleted once their copy succeeded.
#pragma once

#include "main/browser/listing/file_entry.h"
#include "main/browser/fileops/paste_job.h"

// Starts the job's byte count and clock.
void BeginPaste(PasteJob& job);

// Copies entries[0..count) of sourceFolder into destination (folder paths ending in
// "/"), deleting each source after its copy when cut is set. 0, or -1 at the first
// failure (the message line then shows "Paste Failed"). Pasting into the folder the
// entries came from does nothing and fails.
int PasteClipboard(PasteJob& job, const char* destination, const char* sourceFolder, const FileEntry* entries,
                   int count, bool cut);
