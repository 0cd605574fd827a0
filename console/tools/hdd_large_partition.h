// Partitions larger than the disk's maximum partition size, as the hard-disk manager's
// Create makes them: a main partition of the maximum size and sub-partitions of the same
// size for the rest, made in one change of the chain. And the largest partition size the
// free space of a disk still takes.
#pragma once

#include <cstdint>
#include <string>

// Makes the main partition and its sub-partitions (type 0x100) of `sectors` in all;
// 0 or the driver's negative code.
int CreateSplitPartition(const char* name, uint32_t sectors, uint32_t maximum);
// The largest size name ("128M" ... "32G") that mkpart can still make on the disk, or
// an empty text when not even the smallest fits.
std::string LargestFittingSize(uint32_t totalSectors, uint32_t maximum);
