/*
 * Replaces a record's unknown stamps with those of the entry now at its path; if that entry can't
 * be found, the record stays as it was.
 */
#include "main/browser/saves/save_times.h"

#include <cstdio>
#include <cstring>

#include "main/browser/listing/entry_listing.h"
#include "main/browser/saves/save_image.h"
#include "main/config/settings.h"

void KeepCardStampsWhereUnknown(const char* path, EntryStat* record) {
  const bool createdUnknown = IsUnknownStamp(record->_Create);
  const bool modifiedUnknown = IsUnknownStamp(record->_Modify);
  if (!createdUnknown && !modifiedUnknown) return;
  char folder[kPathSize];
  std::snprintf(folder, sizeof folder, "%s", path);
  char* slash = std::strrchr(folder, '/');
  if (slash == nullptr) return;
  // Points into path, not the copy, so cutting folder after its slash leaves the name whole:
  // "mc1:/A/B" gives "mc1:/A/" and "B".
  const char* name = path + (slash - folder) + 1;
  slash[1] = '\0';
  FileEntry entry{};
  if (!FindEntryOf(folder, name, &entry)) return;
  if (createdUnknown) record->_Create = entry.stats._Create;
  if (modifiedUnknown) record->_Modify = entry.stats._Modify;
}
