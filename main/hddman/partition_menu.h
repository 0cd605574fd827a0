// The hard-disk manager's pop-up menu of partition operations.
#pragma once

#include "main/hddman/partition_table.h"

constexpr int kMenuCreate = 0;
constexpr int kMenuRemove = 1;
constexpr int kMenuRename = 2;
constexpr int kMenuExpand = 3;
constexpr int kMenuFormat = 4;
constexpr int kMenuItemCount = 5;

// Which items the record allows (null: no record, only Create and Format).
void PartitionMenuEnabled(const PartitionRecord* record, bool enabled[kMenuItemCount]);
// Unmounts every partition, then runs the menu over the manager's screen: the chosen
// item, or -1.
int PartitionMenu(const PartitionRecord* record);
