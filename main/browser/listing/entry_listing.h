// The entries of one folder as the file operations walk them: every entry but "." and
// "..", each with its status in the memory-card record layout (memory cards as the card
// reports them, card images with their attribute and reserved words, other devices with
// the synthesised folder and file words).
#pragma once

#include <vector>

#include "main/browser/listing/file_entry.h"

// Lists folder (a path ending in "/", hard-disk paths in their mounted "pfsN:" form).
// 0 or a negative code when the folder cannot be read.
int ListEntriesOf(const char* folder, std::vector<FileEntry>* entries);

// The entry a path names, as its folder lists it; false when it is not there.
bool FindEntryOf(const char* folder, const char* name, FileEntry* entry);
