// The header cache: up to a fixed number of 1024-byte header buffers, each with its disk,
// sector, reference count and changed flag, made as they are first needed. Buffers no
// longer referenced sit on a free list in the order they were released; once every
// buffer exists, a miss takes the one released longest ago. Changed buffers reach the
// disk only through the journal (ApaCacheFlush). Lookups go through an index, so a cache
// that holds a whole table of thousands of partitions stays fast.
#pragma once

#include <cstdint>
#include <cstddef>
#include <deque>
#include <unordered_map>
#include <vector>

#include "iop/apadisk/apa_disk.h"
#include "iop/apadisk/apa_header.h"

// The most buffers "-n" may ask for: a header per 128 MB partition of a 2 TB disk fits
// (the disk tool asks for that many, so it walks a whole table without rereading it).
constexpr int kApaMaxCacheBuffers = 65536;

struct ApaCacheBuffer {
  ApaHeader header;
  int unit = -1;
  uint32_t sector = 0;
  int refs = 0;
  bool dirty = false;
  bool valid = false;
  uint64_t released = 0;  // release order, for the free list
};

struct ApaCache {
  std::deque<ApaCacheBuffer> buffers;  // a deque: buffers never move once made
  size_t capacity = 1;
  std::unordered_map<uint64_t, ApaCacheBuffer*> index;  // (unit, sector) of valid buffers
  uint64_t releaseCount = 0;
  unsigned failedWriteBackUnits = 0;  // bit per unit: its last write-back failed
};

void ApaCacheInit(ApaCache& cache, int count);
// The header at `sector`, read and checked on a miss. Null with *error set: -12 when every
// buffer is in use, -5 when the read fails or the header is invalid. A failed transfer is
// recorded in the error sector.
ApaCacheBuffer* ApaCacheGet(ApaCache& cache, const ApaDisk& disk, uint32_t sector, int* error);
// A buffer for a header about to be created at `sector`, cleared, not read.
ApaCacheBuffer* ApaCacheGetNew(ApaCache& cache, const ApaDisk& disk, uint32_t sector, int* error);
void ApaCacheRelease(ApaCache& cache, ApaCacheBuffer* buffer);
void ApaCacheMarkDirty(ApaCacheBuffer* buffer);
// Writes every changed buffer of the disk through the journal. On failure the changes
// are dropped from the cache (what the disk holds is what the next read sees) and the
// unit is marked, so that a journal left pending is replayed before the disk is used.
int ApaCacheFlush(ApaCache& cache, const ApaDisk& disk);
// Forgets the changes not yet written (an operation that failed half-way).
void ApaCacheDiscardChanges(ApaCache& cache, int unit);
// Forgets every buffer of the disk that nobody holds (after a format).
void ApaCacheInvalidate(ApaCache& cache, int unit);

// Holds the buffers one operation takes and releases them when it ends.
struct ApaHeld {
  ApaCache& cache;
  std::vector<ApaCacheBuffer*> buffers;
  explicit ApaHeld(ApaCache& c) : cache(c) {}
  ~ApaHeld() {
    for (ApaCacheBuffer* buffer : buffers) ApaCacheRelease(cache, buffer);
  }
  ApaHeld(const ApaHeld&) = delete;
  ApaHeld& operator=(const ApaHeld&) = delete;
  ApaCacheBuffer* Keep(ApaCacheBuffer* buffer) {
    if (buffer != nullptr) buffers.push_back(buffer);
    return buffer;
  }
  void Drop(ApaCacheBuffer* buffer);  // releases one buffer early
};
