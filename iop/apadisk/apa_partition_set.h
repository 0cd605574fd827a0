// A main partition and its sub-partitions made in one change of the chain: a game of
// several parts, or a partition larger than the disk's maximum partition size. Either
// the whole set reaches the disk in one journal write or nothing does.
#pragma once

#include <cstdint>
#include <vector>

#include "iop/apadisk/apa_cache.h"
#include "iop/apadisk/apa_disk.h"

// Allocates the main partition (sizes[0]) and a sub-partition for each further size, all
// of `type`, in the cache only; their starts in *starts. 0 or the allocation's error.
int ApaAllocateSetInCache(ApaHeld& held, const ApaDisk& disk, const char* id, uint16_t type,
                          const std::vector<uint32_t>& sizes, std::vector<uint32_t>* starts);
// The same, written back through the journal.
int ApaCreatePartitionSet(ApaCache& cache, const ApaDisk& disk, const char* id, uint16_t type,
                          const std::vector<uint32_t>& sizes, std::vector<uint32_t>* starts);
// How many headers the cache holds changed for the disk (one journal write takes at most
// the journal's room).
int ApaChangedHeaders(const ApaCache& cache, int unit);
