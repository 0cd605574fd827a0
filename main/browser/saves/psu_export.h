// Writing save archives: naming the archive after the folder (and its game title and
// date when the settings ask for it), the folder header with "." and "..", one header
// per file, and the folder header written again with the final member count.
#pragma once

#include "main/browser/listing/file_entry.h"
#include "main/browser/fileops/paste_job.h"

// The archive path for save folder `entry` of sourceFolder exported into destination
// (both folder paths end in "/").
void PsuArchivePath(const PasteJob& job, const char* destination, const char* sourceFolder,
                    const FileEntry& entry, char* out);

// Creates the archive (replacing a file of that name) with the folder header, "." and
// "..": the handle, or -1. memberCount becomes 2.
DevHandle CreatePsuArchive(PasteJob& job, const char* path, const EntryStat& folder);
// A file member's header; memberCount grows by one. 0 or -1.
int WritePsuFileHeader(PasteJob& job, DevHandle archive, const EntryStat& file, uint32_t size);
// 0xFF up to the next multiple of 1024. 0 or -1.
int WritePsuFill(DevHandle archive, uint32_t size);
// The folder header again with size memberCount, then the handle is closed. 0 or -1.
int FinishPsuArchive(PasteJob& job, DevHandle archive, const EntryStat& folder);
