// The partition chain: walking it (with the repair of wrong prev links), finding a
// partition, and the buddy-style allocation and freeing that keep it in shape. The
// operations named ...InCache change headers in the cache only, holding every buffer
// they change in `held`; the others also write the changes back through the journal.
#pragma once

#include <cstdint>

#include "iop/apadisk/apa_cache.h"
#include "iop/apadisk/apa_disk.h"

// The header after `current`, with a prev link that does not point back at `current`
// corrected (and written back). Null at the end of the chain (*error 0) or on an error.
// A next link that does not lead forwards on the disk is an error (-5): the chain can
// then neither loop nor leave the disk.
ApaCacheBuffer* ApaChainNext(ApaCache& cache, const ApaDisk& disk, ApaCacheBuffer* current,
                             int* error);
// Upper bound on the headers of a sound chain of this disk.
uint32_t ApaChainLimit(const ApaDisk& disk);
// Walks the whole chain, as every change of it does first: each link must reach a valid
// header further on and header 0's prev must name the last partition; -5 otherwise.
// Gives the last partition's start and, when firstFree is given, the first free
// partition of each power-of-two length (index: log2 of the length; 33 entries).
int ApaWalkWholeChain(ApaCache& cache, const ApaDisk& disk, uint32_t* firstFree, uint32_t* lastStart);

// The main partition (sub-partition flag clear) with exactly this id: its start in
// *start, 0; -2 when there is none; or a walk error.
int ApaFindPartition(ApaCache& cache, const ApaDisk& disk, const char* id, uint32_t* start);

struct ApaNewPartition {
  const char* id;
  uint32_t size;        // sectors, a power of two
  uint16_t type;
  uint16_t flags;
  uint32_t main;        // sub-partition: its main partition's start
  uint32_t number;      // sub-partition: its number
};

// Turns a header into a free one ("__empty", type 0) that keeps only its place in the
// chain and the time stamp given.
void ApaMakeFreeHeader(ApaHeader& header, uint32_t start, uint32_t length, uint32_t prev, uint32_t next,
                       const uint8_t* stamp);

// Allocation first takes in space outside the chain (ApaAdoptGapsInCache).
int ApaAllocateInCache(ApaHeld& held, const ApaDisk& disk, const ApaNewPartition& request,
                       uint32_t* start);
int ApaFreeInCache(ApaHeld& held, const ApaDisk& disk, uint32_t start);

// Creates a partition: 0 and its start, -22 for a bad size, -28 when the disk is full.
int ApaAllocate(ApaCache& cache, const ApaDisk& disk, const ApaNewPartition& request, uint32_t* start);
// Frees one partition (header 0: -13).
int ApaFree(ApaCache& cache, const ApaDisk& disk, uint32_t start);
// Removes a main partition and its sub-partitions (the last first). The whole removal
// is one journal write when the cache can hold it; otherwise one per sub-partition, each
// leaving a sound chain.
int ApaRemovePartition(ApaCache& cache, const ApaDisk& disk, uint32_t start);
// Adds a sub-partition of `size` sectors to the main partition at `mainStart` (-27
// beyond 64); frees the last one (-2 when there is none).
int ApaAddSubInCache(ApaHeld& held, const ApaDisk& disk, uint32_t mainStart, uint32_t size,
                     uint32_t* subStart);
int ApaAddSubPartition(ApaCache& cache, const ApaDisk& disk, uint32_t mainStart, uint32_t size);
int ApaRemoveLastSubPartition(ApaCache& cache, const ApaDisk& disk, uint32_t mainStart);

// Formats the disk: clears the error sectors and the file-system starts of every
// possible partition, resets the journal, and writes a new chain of "__mbr", "__net",
// "__system", "__sysconf" and "__common" in one journal write.
int ApaFormat(ApaCache& cache, ApaDisk& disk);

// Runs `change` on the cache, then writes the changes back, or forgets them when the
// change failed.
template <typename Change>
int ApaChangeAndFlush(ApaCache& cache, const ApaDisk& disk, Change change) {
  int rc;
  {
    ApaHeld held(cache);
    rc = change(held);
    if (rc >= 0) {
      const int flushed = ApaCacheFlush(cache, disk);
      if (flushed != 0) rc = flushed;
    } else {
      ApaCacheDiscardChanges(cache, disk.unit);
    }
  }
  return rc;
}
