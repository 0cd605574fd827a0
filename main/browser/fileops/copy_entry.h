// The copy engine of every paste: one entry (a file, or a folder with everything in
// it) from a source folder into a destination folder, in the job's mode: a plain copy,
// mcPaste with its attribute file either way, or a save folder into or out of an archive.
#pragma once

#include "main/browser/listing/file_entry.h"
#include "main/browser/fileops/paste_job.h"

// destination and source are folder paths ending in "/"; depth 0 for the entry pasted.
// 0, or -1 at the first failure (job.failure says why where it is known). A file that
// was not copied whole is removed again; an archive that was not finished is removed.
int CopyEntry(PasteJob& job, const char* destination, const char* source, const FileEntry& entry, int depth);

// A save folder of sourceFolder into the archive at archivePath (replacing a file of that
// name): 0, or -1 with no archive left behind.
int ExportSaveArchive(PasteJob& job, const char* archivePath, const char* sourceFolder, const FileEntry& folder);
// The archive at archivePath into destination (a card folder ending in "/"), its folder
// named job.importName when that is set: 0, or -1 with nothing of the save written.
int ImportSaveArchive(PasteJob& job, const char* archivePath, const char* destination);
