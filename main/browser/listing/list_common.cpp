/*
 * Helpers shared by the device listers: one builds a browser entry from a name, attributes, size
 * and times, one splits hard-disk paths, and one recognizes the "." and ".." names that listers
 * leave out.
 */
#include <cstdio>
#include <cstring>

#include "main/browser/listing/device_listers.h"
#include "main/config/settings.h"

void FillEntry(FileEntry& entry, const char* name, uint16_t attr, uint32_t size, const uint8_t* created,
               const uint8_t* modified) {
  std::memset(&entry, 0, sizeof entry);
  std::snprintf(entry.name, sizeof entry.name, "%s", name);
  entry.stats.AttrFile = attr;
  entry.stats.FileSizeByte = size;
  // Without a time the field keeps the zeros from the memset above.
  if (created != nullptr) std::memcpy(&entry.stats._Create, created, 8);
  if (modified != nullptr) std::memcpy(&entry.stats._Modify, modified, 8);
  // The record's own copy of the name: its first 32 bytes, without a NUL when it fills them.
  const size_t length = std::strlen(entry.name);
  const size_t kept = length < sizeof entry.stats.EntryName ? length : sizeof entry.stats.EntryName;
  std::memset(entry.stats.EntryName, 0, sizeof entry.stats.EntryName);
  std::memcpy(entry.stats.EntryName, entry.name, kept);
}

// "hdd0:/PART/SAVES/" gives "hdd0:PART" and "SAVES/". partition must hold kPathSize bytes, and
// rest points into path, so it lasts only as long as path does. Without a slash after the name,
// rest is the empty end of path.
bool SplitPartitionPath(const char* path, char* partition, const char** rest) {
  if (std::strncmp(path, "hdd0:/", 6) != 0 || path[6] == '\0') return false;
  const char* name = path + 6;
  const char* slash = std::strchr(name, '/');
  const int length = slash == nullptr ? static_cast<int>(std::strlen(name)) : static_cast<int>(slash - name);
  std::snprintf(partition, kPathSize, "hdd0:%.*s", length, name);
  *rest = slash == nullptr ? name + length : slash + 1;
  return true;
}

bool IsDotName(const char* name) { return std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0; }
