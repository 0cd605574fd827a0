// Time stamps an archive does not keep (all zero: ".max" keeps none, some ".cbs" files
// none for the folder): the imported entry keeps the time the card gave it.
#pragma once

#include "main/browser/listing/file_entry.h"

// Takes each all-zero stamp of record from the entry at path as it stands now.
void KeepCardStampsWhereUnknown(const char* path, EntryStat* record);
