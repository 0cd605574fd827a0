// The hard disk's partition list as the browser shows it: PFS main partitions, without
// the system's own and the installed games' partitions.
#pragma once

constexpr int kMaxPartitionNames = 500;

extern char PartitionNames[kMaxPartitionNames][256];
extern int partitionCount;
extern bool partitionListBuilt;

int ListPartitions();
