// Space outside the chain: a PC game installer that reuses part of a free partition
// unlinks the rest, which then lies between two partitions with no header of its own.
// Such a stretch, when it starts and ends on 128 MiB boundaries, is taken back into the
// chain as free partitions, so that allocation can use it.
#pragma once

#include <cstdint>

#include "iop/apadisk/apa_cache.h"
#include "iop/apadisk/apa_disk.h"

// New free headers one change adds at most: a few, so that a change still fits the
// console's small header cache; the rest of a stretch is taken by later changes.
constexpr int kApaGapPiecesPerChange = 4;

// Puts free headers ("__empty") into stretches outside the chain, each piece a power of
// two that its start is a multiple of, at most `maxPieces` of them; changes the cache
// only. The number of headers added, or a walk error.
int ApaAdoptGapsInCache(ApaHeld& held, const ApaDisk& disk, int maxPieces);
// Whether the stretch from `end` (a partition's end) to `next` (the next partition's
// start) is space that can be taken back (both on 128 MiB boundaries, next beyond end).
bool ApaIsUsableGap(uint64_t end, uint32_t next);
