// The file allocation table, reached through the superblock's indirect list: one
// 32-bit word per relative data cluster.
#pragma once

#include <cstdint>

#include "iop/cardimg/card_image.h"

constexpr uint32_t kFatFree = 0x7FFFFFFF;
constexpr uint32_t kFatChainEnd = 0xFFFFFFFF;
constexpr uint32_t kFatAllocatedBit = 0x80000000;

// Free for allocation: the free word, or a link of a deleted chain (bit 31 clear).
inline bool FatIsFree(uint32_t word) { return (word & kFatAllocatedBit) == 0; }

int CardFatGet(CardImage* card, uint32_t relative, uint32_t* word);
// Writes through at once, unless a batch is open (CardFatBeginBatch), in which case the
// changed FAT pages are written when the batch ends or the cache moves on.
int CardFatSet(CardImage* card, uint32_t relative, uint32_t word);
void CardFatBeginBatch(CardImage* card);
int CardFatEndBatch(CardImage* card);

// The next cluster of a chain: 1 with *next set, 0 at the chain end, negative when the
// word is not an allocated link to a valid cluster (a damaged chain).
int CardChainNext(CardImage* card, uint32_t relative, uint32_t* next);

// Free-cluster search from the hint: the relative number of a free cluster, or
// -IO_ENOSPC. The hint moves to it.
int CardFindFreeCluster(CardImage* card);
// Marks a cluster free and lowers the hint to it.
int CardFreeCluster(CardImage* card, uint32_t relative);
// Free clusters over the search range.
int CardCountFreeClusters(CardImage* card);
// Turns every deleted-chain link of the search range into the free word.
int CardCleanFat(CardImage* card);
