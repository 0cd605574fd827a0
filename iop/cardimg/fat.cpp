/*
 * Reads and changes allocation words through two one-cluster caches held in the card: one for the
 * indirect cluster, one for the FAT cluster it points to. Every access goes through
 * LoadFatCluster, which writes changed pages back before it replaces the cached FAT cluster. Chain
 * walking, free-cluster search and cleaning are built on this, and so see changes a batch has not
 * yet written.
 */
#include "iop/cardimg/fat.h"

#include <cstring>

#include "iop/cardimg/card_bytes.h"
#include "main/platform/io_common.h"

namespace {

// A cluster is two pages, each with its own dirty flag, so changing one word costs one page write.
// With no flag set nothing is written, and the cluster number is not used.
int FlushFatCache(CardImage* card) {
  for (int page = 0; page < 2; ++page) {
    if (!card->fatPageDirty[page]) continue;
    card->fatPageDirty[page] = false;
    const int rc = CardWritePage(card, static_cast<uint32_t>(card->fatCacheCluster) * 2 + page,
                                 card->fatCache + page * 512);
    if (rc < 0) return rc;
  }
  return 0;
}

// Loads the FAT cluster holding a relative cluster's word into the cache.
int LoadFatCluster(CardImage* card, uint32_t relative) {
  if (!CardClusterValid(card, relative)) return -IO_EIO;
  // With 256 words per cluster, relative cluster 70000 uses list entry 1, slot 17 of that indirect
  // cluster (273 % 256) and word 112 of the FAT cluster.
  const uint32_t listIndex = relative / (kCardFatEntriesPerCluster * kCardFatEntriesPerCluster);
  if (listIndex >= kCardIndirectListLen) return -IO_EIO;
  const uint32_t indirect = card->sb.indirectList[listIndex];
  if (indirect >= card->sb.clustersPerCard) return -IO_EIO;
  if (card->indirectCacheCluster != indirect) {
    // The cache is marked empty before the read, so a failed read cannot leave a partly filled
    // buffer labelled with a valid cluster.
    card->indirectCacheCluster = -1;
    const int rc = CardReadClusters(card, indirect, 1, card->indirectCache);
    if (rc < 0) return rc;
    card->indirectCacheCluster = indirect;
  }
  const uint32_t slot = (relative / kCardFatEntriesPerCluster) % kCardFatEntriesPerCluster;
  const uint32_t fatCluster = CardGet32(card->indirectCache + 4 * slot);
  if (fatCluster >= card->sb.clustersPerCard) return -IO_EIO;
  if (card->fatCacheCluster == fatCluster) return 0;
  // This must precede the read below, which overwrites the buffer; inside a batch it is where
  // changes to the previous FAT cluster reach the card.
  int rc = FlushFatCache(card);
  if (rc < 0) return rc;
  card->fatCacheCluster = -1;
  rc = CardReadClusters(card, fatCluster, 1, card->fatCache);
  if (rc < 0) return rc;
  card->fatCacheCluster = fatCluster;
  return 0;
}

}  // namespace

int CardFatGet(CardImage* card, uint32_t relative, uint32_t* word) {
  const int rc = LoadFatCluster(card, relative);
  if (rc < 0) return rc;
  *word = CardGet32(card->fatCache + 4 * (relative % kCardFatEntriesPerCluster));
  return 0;
}

int CardFatSet(CardImage* card, uint32_t relative, uint32_t word) {
  int rc = LoadFatCluster(card, relative);
  if (rc < 0) return rc;
  const uint32_t index = relative % kCardFatEntriesPerCluster;
  CardPut32(card->fatCache + 4 * index, word);
  card->fatPageDirty[index / 128] = true;
  // Outside a batch the changed page is written before returning, so a write error reaches this
  // caller.
  if (card->fatDeferDepth == 0) rc = FlushFatCache(card);
  return rc;
}

void CardFatBeginBatch(CardImage* card) { ++card->fatDeferDepth; }

int CardFatEndBatch(CardImage* card) {
  // Batches nest, and only the outermost end flushes. An end without a begin leaves the depth at
  // zero.
  if (card->fatDeferDepth > 0) --card->fatDeferDepth;
  return card->fatDeferDepth == 0 ? FlushFatCache(card) : 0;
}

int CardChainNext(CardImage* card, uint32_t relative, uint32_t* next) {
  uint32_t word;
  const int rc = CardFatGet(card, relative, &word);
  if (rc < 0) return rc;
  // The end word also has bit 31 set, so it must be tested before the bit is masked off. A word of
  // 0x80000005 passes both tests and links to cluster 5.
  if (word == kFatChainEnd) return 0;
  if (FatIsFree(word)) return -IO_EIO;
  const uint32_t n = word & ~kFatAllocatedBit;
  if (!CardClusterValid(card, n)) return -IO_EIO;
  *next = n;
  return 1;
}

int CardFindFreeCluster(CardImage* card) {
  const uint32_t offset = card->sb.allocOffset;
  // The hint is an absolute cluster number; raising it to the allocation offset keeps the
  // subtraction below from wrapping. The search does not return to clusters below the hint, which
  // is why freeing has to lower it.
  uint32_t start = card->freeHint < offset ? offset : card->freeHint;
  for (uint32_t abs = start; abs < card->searchEnd; ++abs) {
    const uint32_t relative = abs - offset;
    if (!CardClusterValid(card, relative)) break;
    // Within one FAT cluster the words are read straight from the cache.
    if (LoadFatCluster(card, relative) < 0) return -IO_EIO;
    const uint32_t word = CardGet32(card->fatCache + 4 * (relative % kCardFatEntriesPerCluster));
    if (FatIsFree(word)) {
      // The hint stays on the found cluster, which is not yet allocated: until the caller sets its
      // word, another search returns the same one.
      card->freeHint = abs;
      return static_cast<int>(relative);
    }
  }
  return -IO_ENOSPC;
}

int CardFreeCluster(CardImage* card, uint32_t relative) {
  // This overwrites the link, so a caller freeing a chain must fetch the next cluster first.
  const int rc = CardFatSet(card, relative, kFatFree);
  if (rc < 0) return rc;
  const uint32_t abs = relative + card->sb.allocOffset;
  if (abs < card->freeHint) card->freeHint = abs;
  return 0;
}

int CardCountFreeClusters(CardImage* card) {
  int count = 0;
  for (uint32_t abs = card->sb.allocOffset; abs < card->searchEnd; ++abs) {
    uint32_t word;
    if (CardFatGet(card, abs - card->sb.allocOffset, &word) < 0) return -IO_EIO;
    if (FatIsFree(word)) ++count;
  }
  return count;
}

int CardCleanFat(CardImage* card) {
  CardFatBeginBatch(card);
  int rc = 0;
  for (uint32_t abs = card->sb.allocOffset; abs < card->searchEnd && rc == 0; ++abs) {
    const uint32_t relative = abs - card->sb.allocOffset;
    uint32_t word;
    rc = CardFatGet(card, relative, &word);
    // A deleted link such as 0x00000005 becomes 0x7FFFFFFF; allocated words have bit 31 set and
    // are left alone.
    if (rc == 0 && FatIsFree(word) && word != kFatFree) rc = CardFreeCluster(card, relative);
  }
  // The batch is closed even after an error, so the depth is restored and the changes made so far
  // are flushed; the first error is the one returned.
  const int flushed = CardFatEndBatch(card);
  return rc < 0 ? rc : flushed;
}
