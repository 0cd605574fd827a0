// Deleting entries, folders with everything inside them (depth first).
#pragma once

#include "main/browser/listing/file_entry.h"

// 0, or the negative code of the first removal that failed (what was removed before it
// stays removed).
int DeleteEntry(const char* folder, const FileEntry& entry);
