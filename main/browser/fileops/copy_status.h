// What a copy carries over besides the bytes: the source's attribute word and time
// stamps, set on the destination by the means each device has.
#pragma once

#include "main/browser/listing/file_entry.h"

// Status of a copy (after a file, or a folder with folder true): memory cards get the
// source's record (attribute words replaced by the synthesised ones when the source is
// not a card; files only on PS2 cards); card images and partitions get the time stamps;
// USB and host folders nothing.
void ApplyCopyStatus(const char* destination, const char* source, const EntryStat& stat, bool folder);

// Writes a whole record (attribute word and both times) onto the card entry at path:
// mcSetFileInfo on memory cards, the card-image device's chstat on card images, which
// also takes the user attribute word. 0 or a negative code.
int RestoreCardRecord(const char* path, const EntryStat& record);

// The memory-card type of a "mc" path (mcGetInfo), sceMcTypeNoCard when unknown.
int CardTypeOf(const char* path);
// Free bytes on the card or card image of a path, -1 when unknown.
long long CardFreeBytes(const char* path);
