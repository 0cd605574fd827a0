// What the hard-disk manager knows of the disk: the summary and the table of partitions
// (one record per name, its sub-partitions counted in), rebuilt by ReadHddInfo and
// patched by the operations.
#pragma once

#include <cstdint>

#include "main/hddman/game_info.h"

constexpr int kMaxPartitions = 500;

// Partition classes.
constexpr int kClassMbr = 0;     // a name beginning "__mbr"
constexpr int kClassCommon = 1;  // a name beginning "+"
constexpr int kClassOther = 2;

// Partition statuses.
constexpr int kStatusAccessible = 0;     // has a partition file system
constexpr int kStatusGameNotLoaded = 1;  // an installed game, information not loaded
constexpr int kStatusGameLoaded = 2;     // an installed game, information loaded
constexpr int kStatusSystem = 3;         // reserved for the system (the master record)
constexpr int kStatusInaccessible = 4;   // cannot be opened

struct PartitionRecord {
  char name[256];
  int64_t rawSize;  // MB, main partition and sub-partitions
  int64_t pfsSize;  // MB
  int64_t pfsFree;  // MB
  int64_t pfsUsed;  // MB
  int partitionClass;
  GameInfo game;
  int index;
  int status;
};

struct PartitionTable {
  PartitionRecord records[kMaxPartitions];
  int count;
};

struct HddSummary {
  bool connected;
  bool formatted;
  int64_t totalMb;
  int64_t usedMb;
  int64_t freeMb;
  int freePercent;
};

extern PartitionTable partitionTable;
extern HddSummary hddSummary;

int PartitionClassOf(const char* name);
// Free MB (rounded down to a multiple of 128) and free percent from total and used.
void RecomputeFreeSpace(HddSummary& summary);
// Rebuilds the summary and the table, reporting progress on the message line.
void ReadHddInfo();
// Holds the message line for ms milliseconds (input read meanwhile is dropped).
void HoldMessage(int ms);
