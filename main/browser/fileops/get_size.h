// Sizes of entries (folders summed over everything inside) and the "Get Size" message.
#pragma once

#include <cstddef>
#include <cstdint>

#include "main/browser/listing/file_entry.h"

// Bytes, or -1 when any part cannot be measured.
int64_t EntrySize(const char* folder, const FileEntry& entry);

// The "Get Size" message for entries[0..count) of folder (the marked entries, or the
// one under the cursor): the total, and with a single entry its attribute word, modified
// time, card type on a memory card and recorded size. Also prints the total to the
// console.
void ShowSize(char* message, size_t size, const char* folder, const FileEntry* entries, int count);
