// One lister per device kind. Each fills at most kListerRoom entries (the list after
// its ".." slot) and returns how many it made; a folder that cannot be opened gives 0.
#pragma once

#include <cstdint>

#include "main/browser/listing/file_entry.h"

int ListMemoryCard(const char* path, FileEntry* entries);
int ListPartitionFolder(const char* path, FileEntry* entries, int room);
int ListUsbMass(const char* path, FileEntry* entries, int room);
int ListDisc(const char* path, FileEntry* entries);
int ListHost(const char* path, FileEntry* entries, int room);
int ListCardImage(const char* path, FileEntry* entries, int room);

// Looks for USB mass units 0 to usbMassUnits-1 (at most every 5 s once one was found).
void ProbeUsbMassUnits();
// Loads the host driver and notes whether "host:elflist.txt" is there.
void ProbeHost();

// Shared by the listers: an entry with a name, attribute word and size; the times as
// 8-byte stamps (nullptr leaves them zero). The name is cut to what the record holds.
void FillEntry(FileEntry& entry, const char* name, uint16_t attr, uint32_t size,
               const uint8_t* created = nullptr, const uint8_t* modified = nullptr);
// "." or "..", the entries every lister skips.
bool IsDotName(const char* name);
// "hdd0:/PART/rest" -> partition "hdd0:PART" and the rest after the partition's "/"
// (possibly empty); false when the path names no partition.
bool SplitPartitionPath(const char* path, char* partition, const char** rest);
