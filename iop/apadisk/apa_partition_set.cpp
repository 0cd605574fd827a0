/*
 * Makes a main partition and its sub-partitions as one change: the headers are built in the cache,
 * counted against the journal's room, and then written back together by ApaChangeAndFlush.
 */
#include "iop/apadisk/apa_partition_set.h"

#include "iop/apadisk/apa_chain.h"
#include "iop/apadisk/apa_journal.h"
#include "main/platform/io_common.h"

int ApaAllocateSetInCache(ApaHeld& held, const ApaDisk& disk, const char* id, uint16_t type,
                          const std::vector<uint32_t>& sizes, std::vector<uint32_t>* starts) {
  // The first size is the main partition's, so an empty list leaves nothing to hang sub-partitions
  // on.
  if (sizes.empty() || sizes.size() > static_cast<size_t>(kApaMaxSubs) + 1) return -IO_EINVAL;
  starts->assign(sizes.size(), 0);
  int rc = ApaAllocateInCache(held, disk, {id, sizes[0], type, 0, 0, 0}, &(*starts)[0]);
  // Stops at the first error; the starts not reached by then stay 0.
  for (size_t i = 1; rc == 0 && i < sizes.size(); ++i)
    rc = ApaAddSubInCache(held, disk, (*starts)[0], sizes[i], &(*starts)[i]);
  // Every header of the change must fit one journal write.
  if (rc == 0 && ApaChangedHeaders(held.cache, disk.unit) > static_cast<int>(kApaJournalRoom)) rc = -IO_ENOMEM;
  return rc;
}

int ApaCreatePartitionSet(ApaCache& cache, const ApaDisk& disk, const char* id, uint16_t type,
                          const std::vector<uint32_t>& sizes, std::vector<uint32_t>* starts) {
  return ApaChangeAndFlush(cache, disk, [&](ApaHeld& held) {
    return ApaAllocateSetInCache(held, disk, id, type, sizes, starts);
  });
}

// Headers of another unit sharing the cache are left out.
int ApaChangedHeaders(const ApaCache& cache, int unit) {
  int count = 0;
  for (const ApaCacheBuffer& buffer : cache.buffers)
    if (buffer.valid && buffer.dirty && buffer.unit == unit) ++count;
  return count;
}
