/*
 * Finds stretches between chained partitions that no header covers and links free headers into
 * them. ApaAdoptGapsInCache walks the chain from header 0, ApaIsUsableGap picks the stretches, and
 * FillGap splits each into aligned pieces. Changed headers are marked dirty in the cache and not
 * written here.
 */
#include "iop/apadisk/apa_gaps.h"

#include "iop/apadisk/apa_chain.h"
#include "iop/apadisk/apa_header.h"
#include "main/platform/io_common.h"

namespace {

// The largest power of two that `position` is a multiple of and that ends by `limit`.
uint32_t PieceAt(uint32_t position, uint32_t limit) {
  // The lowest set bit is the largest alignment, halved until the piece fits. From 0x100000 with
  // limit 0x180000, 0x100000 is too long, so the piece is 0x80000.
  uint64_t piece = position & (~position + 1);
  while (position + piece > limit) piece /= 2;
  return static_cast<uint32_t>(piece);
}

// Fills the stretch after `before` up to the partition at `next` with free headers.
int FillGap(ApaHeld& held, const ApaDisk& disk, ApaCacheBuffer* before, uint32_t next, int maxPieces) {
  uint8_t stamp[8];
  ApaCurrentTime(stamp);
  int error = 0;
  ApaCacheBuffer* following = held.Keep(ApaCacheGet(held.cache, disk, next, &error));
  if (following == nullptr) return error;
  uint32_t position = before->header.start + before->header.length;
  int added = 0;
  while (position < next && added < maxPieces) {
    const uint32_t piece = PieceAt(position, next);
    if (piece < kApaMinPartitionSize) break;
    ApaCacheBuffer* fresh = held.Keep(ApaCacheGetNew(held.cache, disk, position, &error));
    if (fresh == nullptr) return error;
    ApaMakeFreeHeader(fresh->header, position, piece, before->header.start, next, stamp);
    ApaCacheMarkDirty(fresh);
    // Each piece is linked on both sides before the next is made, so stopping at maxPieces leaves
    // a whole chain with a smaller gap before `next`.
    before->header.next = position;
    ApaCacheMarkDirty(before);
    following->header.prev = position;
    ApaCacheMarkDirty(following);
    before = fresh;
    position += piece;
    ++added;
  }
  return added;
}

}  // namespace

bool ApaIsUsableGap(uint64_t end, uint32_t next) {
  return next > end && end % kApaMinPartitionSize == 0 && next % kApaMinPartitionSize == 0;
}

int ApaAdoptGapsInCache(ApaHeld& held, const ApaDisk& disk, int maxPieces) {
  int error = 0, added = 0;
  ApaCacheBuffer* current = ApaCacheGet(held.cache, disk, 0, &error);
  for (uint32_t steps = 0; current != nullptr && added < maxPieces; ++steps) {
    if (steps > ApaChainLimit(disk)) {
      ApaCacheRelease(held.cache, current);
      return -IO_EIO;
    }
    const uint64_t end = static_cast<uint64_t>(current->header.start) + current->header.length;
    const uint32_t next = current->header.next;
    if (next != 0 && ApaIsUsableGap(end, next)) {
      held.Keep(current);  // the hold takes over this reference
      const int filled = FillGap(held, disk, current, next, maxPieces - added);
      if (filled < 0) return filled;
      added += filled;
      // Resumes at the first new piece, since FillGap has changed this link.
      current = ApaCacheGet(held.cache, disk, current->header.next, &error);
      continue;
    }
    ApaCacheBuffer* following = ApaChainNext(held.cache, disk, current, &error);
    ApaCacheRelease(held.cache, current);
    current = following;
  }
  // Reaching maxPieces leaves the loop with a reference still held.
  if (current != nullptr) ApaCacheRelease(held.cache, current);
  return error != 0 ? error : added;
}
