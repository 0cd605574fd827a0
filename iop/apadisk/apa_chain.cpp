/*
 * Edits a partition table kept as a doubly linked chain of headers, with header 0 as the anchor
 * whose prev names the last partition. A change runs on cached headers inside ApaChangeAndFlush,
 * which then writes them in one go or drops them if the change failed. Buffers taken on the way
 * stay held until after that, so none is reused while its change is pending. Requested sizes are
 * powers of two, so a free block can be halved until it fits and later merged with its neighbour
 * again.
 */
#include "iop/apadisk/apa_chain.h"

#include <cstring>

#include "iop/apadisk/apa_gaps.h"
#include "iop/apadisk/apa_journal.h"
#include "iop/platform/iop_stdio.h"
#include "main/platform/io_common.h"

namespace {

// Each call adds a reference of its own, even for a sector already held, and `held` gives them all
// back at the end. Later cache misses therefore cannot take the buffer away.
ApaCacheBuffer* Hold(ApaHeld& held, const ApaDisk& disk, uint32_t sector, int* error) {
  return held.Keep(ApaCacheGet(held.cache, disk, sector, error));
}

void MakeFree(ApaHeader& header, uint32_t start, uint32_t length, uint32_t prev, uint32_t next,
              const uint8_t* stamp) {
  ApaMakeFreeHeader(header, start, length, prev, next, stamp);
}

// Points the partition at `next` (or, when the chain ends there, header 0) back at
// `start`.
int LinkBack(ApaHeld& held, const ApaDisk& disk, ApaCacheBuffer* header0, uint32_t next,
             uint32_t start) {
  if (next == 0) {
    header0->header.prev = start;
    ApaCacheMarkDirty(header0);
    return 0;
  }
  int error = 0;
  ApaCacheBuffer* following = Hold(held, disk, next, &error);
  if (following == nullptr) return error;
  following->header.prev = start;
  ApaCacheMarkDirty(following);
  return 0;
}

int Log2(uint64_t value) {
  int k = 0;
  while (value > 1) {
    value >>= 1;
    ++k;
  }
  return k;
}

// Clearing the header would lose its place in the chain, so length and links are saved first and
// put back afterwards.
void InitPartition(ApaHeader& header, const ApaNewPartition& request) {
  const uint32_t start = header.start, length = header.length;
  const uint32_t prev = header.prev, next = header.next;
  ApaClearHeader(header, start);
  header.length = length;
  header.prev = prev;
  header.next = next;
  ApaSetId(header, request.id);
  header.type = request.type;
  header.flags = request.flags;
  header.version = kApaHeaderVersion;
  ApaCurrentTime(header.created);
  if (request.flags & kApaFlagSub) {
    header.main = request.main;
    header.number = request.number;
  }
}

// Splits the free partition `p` down to `size`, putting a free header in each upper half.
int Split(ApaHeld& held, const ApaDisk& disk, ApaCacheBuffer* header0, ApaCacheBuffer* p,
          uint32_t size, const uint8_t* stamp) {
  // With start 8, length 8 and size 2, the first pass keeps 8 to 11 and frees 12 to 15, the second
  // keeps 8 and 9 and frees 10 and 11. `p` keeps its start throughout. Size must be a power of two
  // no larger than the length, or the halves would not end on it.
  while (p->header.length > size) {
    const uint32_t half = p->header.length / 2;
    const uint32_t upper = p->header.start + half;
    int error = 0;
    ApaCacheBuffer* fresh = held.Keep(ApaCacheGetNew(held.cache, disk, upper, &error));
    if (fresh == nullptr) return error;
    MakeFree(fresh->header, upper, half, p->header.start, p->header.next, stamp);
    const int rc = LinkBack(held, disk, header0, p->header.next, upper);
    if (rc != 0) return rc;
    // Next may change only now: the new header and the link back were both built from its old
    // value.
    p->header.next = upper;
    p->header.length = half;
    ApaCacheMarkDirty(p);
  }
  return 0;
}

// Appends a header of `length` sectors at `start` behind `last`; returns the new buffer.
ApaCacheBuffer* Append(ApaHeld& held, const ApaDisk& disk, ApaCacheBuffer* header0,
                       ApaCacheBuffer* last, uint32_t start, uint32_t length, const uint8_t* stamp,
                       int* error) {
  // `last` must be the end of the chain, since the new header gets a next link of 0. It may be
  // header 0 itself, whose next and prev then both name the new partition.
  ApaCacheBuffer* fresh = held.Keep(ApaCacheGetNew(held.cache, disk, start, error));
  if (fresh == nullptr) return nullptr;
  MakeFree(fresh->header, start, length, last->header.start, 0, stamp);
  last->header.next = start;
  ApaCacheMarkDirty(last);
  header0->header.prev = start;
  ApaCacheMarkDirty(header0);
  return fresh;
}

// Sector 0 is excluded, so header 0 is never merged or dropped, and a 0 in firstFree can mean that
// none was found.
bool IsFree(const ApaCacheBuffer* buffer) {
  return buffer->sector != 0 && buffer->header.type == kApaTypeFree;
}

}  // namespace

void ApaMakeFreeHeader(ApaHeader& header, uint32_t start, uint32_t length, uint32_t prev, uint32_t next,
                       const uint8_t* stamp) {
  ApaClearHeader(header, start);
  ApaSetId(header, "__empty");
  header.type = kApaTypeFree;
  header.length = length;
  header.prev = prev;
  header.next = next;
  std::memcpy(header.created, stamp, 8);
}

// Room for one header per smallest partition and two more. Walks count their steps against it, so
// damaged links cannot keep them running.
uint32_t ApaChainLimit(const ApaDisk& disk) { return disk.totalSectors / kApaMinPartitionSize + 2; }

int ApaWalkWholeChain(ApaCache& cache, const ApaDisk& disk, uint32_t* firstFree, uint32_t* lastStart) {
  int error = 0;
  ApaCacheBuffer* current = ApaCacheGet(cache, disk, 0, &error);
  if (current == nullptr) return error;
  // Copied now because the buffer is released during the walk and may then hold another header.
  const uint32_t header0Prev = current->header.prev;
  for (uint32_t steps = 0;; ++steps) {
    if (steps > ApaChainLimit(disk)) {
      ApaCacheRelease(cache, current);
      return -IO_EIO;
    }
    if (firstFree != nullptr && IsFree(current) && ApaIsPowerOfTwo(current->header.length)) {
      const int k = Log2(current->header.length);
      if (firstFree[k] == 0) firstFree[k] = current->sector;
    }
    *lastStart = current->sector;
    // The next header is fetched while the current one is still referenced, so it cannot take over
    // that buffer. A walk thus needs two buffers at a time.
    ApaCacheBuffer* next = ApaChainNext(cache, disk, current, &error);
    ApaCacheRelease(cache, current);
    if (next == nullptr) {
      if (error != 0) return error;
      break;
    }
    current = next;
  }
  // A chain cut short (a next link of 0 too early) still walks: header 0 then names
  // another partition as the last one.
  return header0Prev == *lastStart ? 0 : -IO_EIO;
}

ApaCacheBuffer* ApaChainNext(ApaCache& cache, const ApaDisk& disk, ApaCacheBuffer* current,
                             int* error) {
  *error = 0;
  const uint32_t next = current->header.next;
  if (next == 0) return nullptr;
  if (next <= current->sector || static_cast<uint64_t>(next) + kApaHeaderSectors > disk.totalSectors) {
    *error = -IO_EIO;
    return nullptr;
  }
  ApaCacheBuffer* buffer = ApaCacheGet(cache, disk, next, error);
  if (buffer == nullptr) return nullptr;
  // The next links decide the order, and a prev link that disagrees is rebuilt from them. The
  // flush writes every changed header of the disk, not just this one.
  if (buffer->header.prev != current->sector) {
    iop_printf("apadisk: Warning: Invalid partition information. start != prev\n");
    buffer->header.prev = current->sector;
    ApaCacheMarkDirty(buffer);
    const int rc = ApaCacheFlush(cache, disk);
    if (rc != 0) {
      // The failed flush has already dropped the correction, but the reference from ApaCacheGet
      // must still be given back.
      ApaCacheRelease(cache, buffer);
      *error = rc;
      return nullptr;
    }
  }
  return buffer;
}

// A failed first read skips the loop and returns its error; -2 comes only after the chain has
// ended without one. `*start` is written on a match only.
int ApaFindPartition(ApaCache& cache, const ApaDisk& disk, const char* id, uint32_t* start) {
  int error = 0;
  ApaCacheBuffer* current = ApaCacheGet(cache, disk, 0, &error);
  for (uint32_t steps = 0; current != nullptr; ++steps) {
    if (steps > ApaChainLimit(disk)) {
      ApaCacheRelease(cache, current);
      return -IO_EIO;
    }
    if (!(current->header.flags & kApaFlagSub) && ApaIdEquals(current->header, id)) {
      *start = current->sector;
      ApaCacheRelease(cache, current);
      return 0;
    }
    ApaCacheBuffer* next = ApaChainNext(cache, disk, current, &error);
    ApaCacheRelease(cache, current);
    current = next;
  }
  return error != 0 ? error : -IO_ENOENT;
}

// Gaps are adopted before the walk so that the walk can find them as free partitions. The smallest
// free partition that fits is then split, and only without one does the chain grow at its end.
int ApaAllocateInCache(ApaHeld& held, const ApaDisk& disk, const ApaNewPartition& request,
                       uint32_t* start) {
  const uint32_t size = request.size;
  // A partition must at least hold its reserved area and the file-system start behind
  // it (only disks far below the smallest console disk have smaller maximum sizes).
  if (!ApaIsPowerOfTwo(size) || size > disk.maxPartitionSize || size < 2 * kApaDataStart)
    return -IO_EINVAL;
  // Space a foreign tool left outside the chain becomes free partitions first.
  const int adopted = ApaAdoptGapsInCache(held, disk, kApaGapPiecesPerChange);
  if (adopted < 0) return adopted;
  int error = 0;
  ApaCacheBuffer* header0 = Hold(held, disk, 0, &error);
  if (header0 == nullptr) return error;

  // The first free partition of every power-of-two length, and the last partition.
  uint32_t firstFree[33] = {};
  uint32_t lastStart = 0;
  const int walked = ApaWalkWholeChain(held.cache, disk, firstFree, &lastStart);
  if (walked != 0) return walked;

  uint8_t stamp[8];
  ApaCurrentTime(stamp);
  ApaCacheBuffer* target = nullptr;
  // Size 4 starts at index 2. If the only free length is 16, k reaches 4 and the split leaves the
  // target with 4, followed by a free 4 and a free 8.
  for (int k = Log2(size); k <= 32 && target == nullptr; ++k) {
    if (firstFree[k] == 0) continue;
    target = Hold(held, disk, firstFree[k], &error);
    if (target == nullptr) return error;
    const int rc = Split(held, disk, header0, target, size, stamp);
    if (rc != 0) return rc;
  }
  if (target == nullptr) {
    ApaCacheBuffer* last = Hold(held, disk, lastStart, &error);
    if (last == nullptr) return error;
    uint64_t end = static_cast<uint64_t>(last->header.start) + last->header.length;
    // In units of the smallest partition, end 5 and size 4 give a padding of 3: a free 1 at 5 and
    // a free 2 at 6 fill it, and the partition starts at 8. Each piece thus begins on a multiple
    // of its own length.
    const uint64_t pad = end % size == 0 ? 0 : size - end % size;
    // Checked before the first append, with the padding counted in, so a full disk gets no filler
    // headers.
    if (static_cast<uint64_t>(disk.totalSectors) < end + size + pad) return -IO_ENOSPC;
    while (end % size != 0) {
      const uint64_t fill = end & (~end + 1);  // the largest power of two dividing end
      if (fill < kApaMinPartitionSize) return -IO_EIO;  // the chain does not end on a boundary
      last = Append(held, disk, header0, last, static_cast<uint32_t>(end),
                    static_cast<uint32_t>(fill), stamp, &error);
      if (last == nullptr) return error;
      end += fill;
    }
    target = Append(held, disk, header0, last, static_cast<uint32_t>(end), size, stamp, &error);
    if (target == nullptr) return error;
  }
  InitPartition(target->header, request);
  ApaCacheMarkDirty(target);
  // These zeros go straight to the disk, while the headers are still only in the cache. If they
  // fail, the error makes ApaChangeAndFlush drop the headers as well.
  if (!(request.flags & kApaFlagSub)) {
    // A new main partition starts with an empty reserved area and file-system start.
    if (ApaZeroSectors(disk, target->sector + kApaReservedStart, 2) != 0 ||
        ApaZeroSectors(disk, target->sector + kApaDataStart, 2) != 0)
      return -IO_EIO;
  }
  *start = target->sector;
  return 0;
}

// The last partition is cut off the chain; one further forward becomes free and merges with free
// neighbours. Headers that are absorbed or cut off are not cleared, they only drop out of the
// links.
int ApaFreeInCache(ApaHeld& held, const ApaDisk& disk, uint32_t start) {
  if (start == 0) return -IO_EACCES;
  uint32_t lastStart = 0;
  const int walked = ApaWalkWholeChain(held.cache, disk, nullptr, &lastStart);
  if (walked != 0) return walked;
  int error = 0;
  ApaCacheBuffer* header0 = Hold(held, disk, 0, &error);
  if (header0 == nullptr) return error;
  ApaCacheBuffer* p = Hold(held, disk, start, &error);
  if (p == nullptr) return error;

  if (p->header.next == 0) {
    // The last partition leaves the chain, with every free partition before it.
    ApaCacheBuffer* current = p;
    // With 1 in use, 2 free and 3 last, freeing 3 first ends the chain at 2 and then, as 2 is
    // free, at 1. Header 0 never counts as free, so the loop stops there at the latest.
    for (uint32_t steps = 0;; ++steps) {
      const uint32_t prevStart = current->header.prev;
      if (prevStart >= current->sector || steps > ApaChainLimit(disk)) return -IO_EIO;
      ApaCacheBuffer* before = Hold(held, disk, prevStart, &error);
      if (before == nullptr) return error;
      before->header.next = 0;
      ApaCacheMarkDirty(before);
      header0->header.prev = before->sector;
      ApaCacheMarkDirty(header0);
      if (!IsFree(before)) return 0;
      current = before;
    }
  }

  uint8_t stamp[8];
  std::memcpy(stamp, p->header.created, 8);
  ApaCacheBuffer* block = p;
  uint64_t length = p->header.length;
  bool merged = false;
  // One round can miss a merge. Take free 8 (length 4), freed 12 (length 2) and free 14 (length
  // 2): backward fails because 4 + 2 is no power of two, forward makes 12 four long, and the
  // second round joins it to 8 with length 8.
  for (int round = 0; round < 2; ++round) {
    // Backward: take in the free buddy before the block.
    const uint32_t blockNext = block->header.next;
    ApaCacheBuffer* first = block;
    while (first->sector != 0) {
      const uint32_t prevStart = first->header.prev;
      if (prevStart >= first->sector) return -IO_EIO;
      ApaCacheBuffer* before = Hold(held, disk, prevStart, &error);
      if (before == nullptr) return error;
      // The two must touch, add up to a power of two and start on a multiple of that sum. Blocks
      // of length 2 at 4 and 6 merge; those at 2 and 4 do not, as 2 is no multiple of 4.
      const uint64_t combined = length + before->header.length;
      if (!IsFree(before) ||
          static_cast<uint64_t>(before->sector) + before->header.length != first->sector ||
          !ApaIsPowerOfTwo(combined) || before->sector % combined != 0)
        break;
      first = before;
      length = combined;
    }
    // The surviving header was free already, so length and next are all that changes in it; its
    // time stamp and prev link stay.
    if (first != block) {
      block = first;
      block->header.length = static_cast<uint32_t>(length);
      block->header.next = blockNext;
      ApaCacheMarkDirty(block);
      merged = true;
      const int rc = LinkBack(held, disk, header0, blockNext, block->sector);
      if (rc != 0) return rc;
    }
    // Forward: take in the free buddy after it.
    bool grew = false;
    uint32_t next = block->header.next;
    while (next != 0) {
      if (next <= block->sector) return -IO_EIO;
      ApaCacheBuffer* after = Hold(held, disk, next, &error);
      if (after == nullptr) return error;
      const uint64_t combined = length + after->header.length;
      if (!IsFree(after) || block->sector + length != after->sector || !ApaIsPowerOfTwo(combined) ||
          block->sector % combined != 0)
        break;
      length = combined;
      next = after->header.next;
      grew = true;
    }
    if (grew) {
      // Without a backward merge the block is still the header of the partition being freed, so it
      // is rebuilt as a free one. Its stamp is copied out first because the rebuild clears the
      // header it comes from.
      uint8_t blockStamp[8];
      std::memcpy(blockStamp, block->header.created, 8);
      MakeFree(block->header, block->sector, static_cast<uint32_t>(length), block->header.prev, next,
               blockStamp);
      ApaCacheMarkDirty(block);
      merged = true;
      const int rc = LinkBack(held, disk, header0, next, block->sector);
      if (rc != 0) return rc;
    }
  }
  // With no merge the header still has its old type and id, so it is turned free in place with its
  // own time stamp.
  if (!merged) {
    MakeFree(p->header, p->sector, p->header.length, p->header.prev, p->header.next, stamp);
    ApaCacheMarkDirty(p);
  }
  return 0;
}

int ApaAllocate(ApaCache& cache, const ApaDisk& disk, const ApaNewPartition& request, uint32_t* start) {
  return ApaChangeAndFlush(cache, disk, [&](ApaHeld& held) {
    return ApaAllocateInCache(held, disk, request, start);
  });
}

int ApaFree(ApaCache& cache, const ApaDisk& disk, uint32_t start) {
  return ApaChangeAndFlush(cache, disk, [&](ApaHeld& held) { return ApaFreeInCache(held, disk, start); });
}

namespace {

int RemoveLastSubInCache(ApaHeld& held, const ApaDisk& disk, uint32_t mainStart) {
  int error = 0;
  ApaCacheBuffer* main = Hold(held, disk, mainStart, &error);
  if (main == nullptr) return error;
  if (main->header.nsub == 0) return -IO_ENOENT;
  if (main->header.nsub > kApaMaxSubs) return -IO_EIO;
  const uint32_t index = main->header.nsub - 1;
  const uint32_t subStart = main->header.subs[index].start;
  main->header.subs[index] = ApaSubEntry{};
  main->header.nsub = index;
  ApaCacheMarkDirty(main);
  // A listed start of 0 or of the main partition itself would free the wrong one. The error also
  // takes back the shortened list, since both callers run this inside ApaChangeAndFlush.
  if (subStart == 0 || subStart == mainStart) return -IO_EIO;
  return ApaFreeInCache(held, disk, subStart);
}

}  // namespace

int ApaRemovePartition(ApaCache& cache, const ApaDisk& disk, uint32_t start) {
  const int whole = ApaChangeAndFlush(cache, disk, [&](ApaHeld& held) {
    int error = 0;
    ApaCacheBuffer* main = Hold(held, disk, start, &error);
    if (main == nullptr) return error;
    while (main->header.nsub > 0) {
      const int rc = RemoveLastSubInCache(held, disk, start);
      if (rc != 0) return rc;
    }
    return ApaFreeInCache(held, disk, start);
  });
  // On -12 the cached changes have been dropped, so the count read below comes from the disk again
  // and the removal can start over in smaller steps.
  if (whole != -IO_ENOMEM) return whole;
  // Too many headers for one write: one sub-partition at a time, then the partition.
  for (;;) {
    int error = 0;
    ApaCacheBuffer* main = ApaCacheGet(cache, disk, start, &error);
    if (main == nullptr) return error;
    const uint32_t nsub = main->header.nsub;
    // Released here so that it does not occupy a buffer while the sub-partition is removed.
    ApaCacheRelease(cache, main);
    if (nsub == 0) break;
    const int rc = ApaRemoveLastSubPartition(cache, disk, start);
    if (rc != 0) return rc;
  }
  return ApaFree(cache, disk, start);
}

int ApaAddSubInCache(ApaHeld& held, const ApaDisk& disk, uint32_t mainStart, uint32_t size,
                     uint32_t* subStart) {
  int error = 0;
  ApaCacheBuffer* main = Hold(held, disk, mainStart, &error);
  if (main == nullptr) return error;
  if (main->header.flags & kApaFlagSub) return -IO_EINVAL;
  if (main->header.nsub >= kApaMaxSubs) return -IO_EFBIG;
  char id[kApaIdSize + 1];
  ApaGetId(main->header, id);
  // Id and type come from the main partition. Numbers start at 1 but the list at 0: with nsub 2,
  // the new sub-partition is number 3 and goes into subs[2].
  const ApaNewPartition request{id, size, main->header.type, kApaFlagSub, mainStart,
                                main->header.nsub + 1};
  const int rc = ApaAllocateInCache(held, disk, request, subStart);
  if (rc != 0) return rc;
  // The list grows only after the allocation has succeeded. `main` is still valid here because it
  // stayed held while other buffers were taken.
  main->header.subs[main->header.nsub] = ApaSubEntry{*subStart, size};
  ++main->header.nsub;
  ApaCacheMarkDirty(main);
  return 0;
}

int ApaAddSubPartition(ApaCache& cache, const ApaDisk& disk, uint32_t mainStart, uint32_t size) {
  return ApaChangeAndFlush(cache, disk, [&](ApaHeld& held) {
    uint32_t subStart = 0;
    return ApaAddSubInCache(held, disk, mainStart, size, &subStart);
  });
}

int ApaRemoveLastSubPartition(ApaCache& cache, const ApaDisk& disk, uint32_t mainStart) {
  return ApaChangeAndFlush(cache, disk,
                           [&](ApaHeld& held) { return RemoveLastSubInCache(held, disk, mainStart); });
}

int ApaFormat(ApaCache& cache, ApaDisk& disk) {
  if (disk.totalSectors < kApaMinPartitionSize) return -IO_ENOSPC;
  if (ApaZeroSectors(disk, kApaErrorSector, 1) != 0 ||
      ApaZeroSectors(disk, kApaErrorPartitionSector, 1) != 0)
    return -IO_EIO;
  // The counter has 64 bits because a 32-bit one could wrap near the top of the range and the loop
  // would not end.
  for (uint64_t sector = kApaDataStart; sector + 2 <= disk.totalSectors; sector += kApaMinPartitionSize)
    if (ApaZeroSectors(disk, static_cast<uint32_t>(sector), 2) != 0) return -IO_EIO;
  // The journal is reset before the new chain is written, so no older entry can be replayed over
  // it. The cached headers go next, since they describe the old table.
  if (ApaJournalReset(disk) != 0) return -IO_EIO;
  ApaCacheInvalidate(cache, disk.unit);

  const int rc = ApaChangeAndFlush(cache, disk, [&](ApaHeld& held) {
    int error = 0;
    ApaCacheBuffer* header0 = held.Keep(ApaCacheGetNew(cache, disk, 0, &error));
    if (header0 == nullptr) return error;
    ApaHeader& h = header0->header;
    ApaClearHeader(h, 0);
    ApaSetId(h, "__mbr");
    h.type = kApaTypeMbr;
    h.length = kApaMinPartitionSize;
    h.version = kApaHeaderVersion;
    std::memcpy(h.identification, ApaIdentification(), 32);
    h.formatVersion = kApaFormatVersion;
    ApaCurrentTime(h.created);
    std::memcpy(h.formatTime, h.created, 8);
    static const char* const kSystemPartitions[] = {"__net", "__system", "__sysconf", "__common"};
    uint32_t size = kApaMinPartitionSize;
    // In units of the smallest partition, the uncapped sizes are 1, 2, 4 and 8. Header 0 covers
    // the first unit, so the starts are 1, 2, 4 and 8 too, each already aligned and without
    // filler.
    for (const char* name : kSystemPartitions) {
      const uint32_t limited = size < disk.maxPartitionSize ? size : disk.maxPartitionSize;
      uint32_t start = 0;
      const int made = ApaAllocateInCache(held, disk, {name, limited, kApaTypePfs, 0, 0, 0}, &start);
      if (made != 0) return made;
      size *= 2;
    }
    return 0;
  });
  if (rc != 0) return rc;
  // Set only once the new table is written, so a failed format leaves both fields as they were.
  disk.formatVersion = kApaFormatVersion;
  disk.status = kApaStatusReady;
  return 0;
}
