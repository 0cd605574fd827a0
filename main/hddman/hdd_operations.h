// The hard-disk manager's operations on the disk and its table. Each reports its
// progress and outcome on the message line, holds the outcome for 1500 ms and returns
// the platform's result; the table changes only when the disk did.
#pragma once

#include "main/hddman/partition_table.h"

int CreatePartition(const char* name, int sizeMb);
int RemovePartition(PartitionRecord& record);
int RenamePartition(PartitionRecord& record, const char* newName);
int RenameGame(PartitionRecord& record, const char* newTitle);
int ExpandPartition(PartitionRecord& record, int addMb);
int FormatHdd();

// The name a new or renamed partition gets: base with the prefix, then with 1, 2, ...
// appended for each record of the table whose name it meets, walking the table once.
void UniquePartitionName(const char* prefix, const char* base, char* out, int size);
// Shows a message box until a button is newly pressed.
void ShowBoxUntilButton(const char* text);
