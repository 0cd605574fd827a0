// The order of a listing: folders first, then programs, then by name, title or time as
// "Sort Content by" says (listing.sortMode, listing.showMode, listing.timesValid).
#pragma once

#include <cstdint>

#include "main/browser/listing/file_entry.h"

// Negative when a comes first, 0 when their keys are equal.
int CompareEntries(const FileEntry& a, const FileEntry& b);
// Quicksort on whole records, list[first..last]; equal keys keep their order relative
// to the first record of each range, so "No Sort" leaves the device's order.
void SortEntries(FileEntry* list, int first, int last);
// A time stamp as one number; later times are greater.
uint64_t StampValue(const DateTime8& stamp);
