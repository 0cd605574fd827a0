// Memory-card folders through the memory-card library: its directory records are the
// entries' status records unchanged.
#include <cstdio>
#include <cstring>

#include "main/browser/listing/device_listers.h"
#include "main/browser/listing/file_list.h"
#include "main/config/settings.h"
#include "main/platform/libmc.h"

namespace {

sceMcTblGetDir records[kListerRoom];

}  // namespace

// Entries are packed as "." and ".." folders are dropped, so the result can be below the card's
// count. entries needs room for kListerRoom of them.
int ListMemoryCard(const char* path, FileEntry* entries) {
  // The third character picks the port: "mc1:/" is 1, any other is 0.
  const int port = path[2] == '1' ? 1 : 0;
  int type = 0, freeClusters = 0, format = 0, result = 0;
  mcGetInfo(port, 0, &type, &freeClusters, &format);
  // The library works asynchronously: the card type and, further down, the directory records are
  // ready only after this wait.
  mcSync(MC_WAIT, nullptr, &result);
  if (type == sceMcTypePS2) listing.timesValid = true;
  listing.sizesValid = true;

  const char* colon = std::strchr(path, ':');
  char pattern[kPathSize];
  std::snprintf(pattern, sizeof pattern, "%s*", colon == nullptr ? "/" : colon + 1);
  int count = 0;
  if (mcGetDir(port, 0, pattern, 0, kListerRoom, records) < 0) return 0;
  mcSync(MC_WAIT, nullptr, &count);
  if (count < 1) return 0;
  if (count > kListerRoom) count = kListerRoom;

  int made = 0;
  for (int i = 0; i < count; ++i) {
    const sceMcTblGetDir& record = records[i];
    // The record's name has no NUL when it fills all 32 bytes.
    char name[33];
    std::memcpy(name, record.EntryName, 32);
    name[32] = '\0';
    if ((record.AttrFile & kAttrFolder) != 0 && IsDotName(name)) continue;
    FileEntry& entry = entries[made++];
    std::memset(&entry, 0, sizeof entry);
    std::snprintf(entry.name, sizeof entry.name, "%s", name);
    entry.stats = record;
  }
  return made;
}
