// The sector access of the file system to a disk partition: the partition driver's
// device ("hdd0:NAME") opened and moved through its transfer request, main and
// sub-partitions alike.
#pragma once

#include <string>

#include "iop/pfs/pfs_volume.h"

struct PfsPartition {
  int fd = -1;
  int hddUnit = 0;
  std::string name;
  PfsBlockDevice device;
};

// Splits "hdd0:NAME" into the unit and the name; false for anything else.
bool PfsParsePartitionPath(const char* path, int* hddUnit, std::string* name);
// Opens the partition and reads its sizes. -2 when it is not there, -22 when it does
// not hold a file system of this kind (its type is not 0x0100), -16 when it is open.
int PfsOpenPartition(const char* path, bool writable, PfsPartition* partition);
void PfsClosePartition(PfsPartition* partition);
