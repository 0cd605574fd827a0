/*
 * Turns page and cluster numbers of a card image into byte ranges and moves them through the two
 * callbacks in card->io. Mounting reads the superblock and derives from it the page stride, the
 * spare flag and the free-cluster range; the page and cluster functions work from those fields, so
 * a mount must come first. Their transfers go through ReadExact or WriteExact, which refuse a
 * range outside the image. Whole-cluster transfers on images with spare areas and erasing share
 * card->runBuffer as scratch space. Page and cluster access does not consult or update the FAT
 * caches.
 */
#include "iop/cardimg/card_image.h"

#include <cstring>

#include "iop/cardimg/ecc.h"
#include "main/platform/io_common.h"

namespace {

// Comparing length with what is left after offset, rather than adding the two, keeps the check
// from wrapping; the first test ensures the subtraction cannot go below zero.
bool InImage(const CardImage* card, uint64_t offset, uint64_t length) {
  return offset <= card->imageSize && length <= card->imageSize - offset;
}

// A short transfer counts as a failure, and the callback's own negative code is replaced by
// -IO_EIO. Narrowing the offset loses nothing, since InImage has already held it to the 32-bit
// imageSize.
int ReadExact(CardImage* card, uint64_t offset, void* buffer, uint32_t length) {
  if (!InImage(card, offset, length)) return -IO_EIO;
  const int got = card->io.readAt(card->io.context, static_cast<uint32_t>(offset), buffer, length);
  return got == static_cast<int>(length) ? 0 : -IO_EIO;
}

int WriteExact(CardImage* card, uint64_t offset, const void* buffer, uint32_t length) {
  if (!InImage(card, offset, length)) return -IO_EIO;
  const int put = card->io.writeAt(card->io.context, static_cast<uint32_t>(offset), buffer, length);
  return put == static_cast<int>(length) ? 0 : -IO_EIO;
}

// With a spare area the stride is 528, so page 3 starts at byte 1584; without one it starts at
// 1536. The 64-bit product lets a page beyond 4 GiB reach InImage unwrapped and be refused.
uint64_t PageOffset(const CardImage* card, uint32_t page) {
  return uint64_t{page} * card->pageStride;
}

// Lays pages out as the image holds them: data, then the spare area when present.
void LayOutPages(const CardImage* card, const uint8_t* data, uint32_t pages, uint8_t* out) {
  for (uint32_t i = 0; i < pages; ++i) {
    uint8_t* slot = out + i * card->pageStride;
    std::memcpy(slot, data + i * kCardPageLen, kCardPageLen);
    if (card->spare) CardSpareArea(slot, card->erased, slot + kCardPageLen);
  }
}

}  // namespace

// Also drops both caches and any dirty marks, so FAT changes not yet written are forgotten.
// card->formatted is left for the caller to set, and searchEndIsAllocEnd must already hold its
// value.
int CardApplySuperblock(CardImage* card) {
  ParseCardSuperblock(card->superblockBytes, &card->sb);
  const CardSuperblock& sb = card->sb;
  // The FAT holds 256 words per 1024-byte cluster: other page sizes cannot be served.
  if (sb.pageLen != kCardPageLen || sb.pagesPerCluster != 2 || sb.pagesPerBlock == 0)
    return kCardMountBadSize;
  const int spare = CardSpareFromSize(sb, card->imageSize);
  if (spare < 0) return kCardMountBadSize;
  card->spare = spare == 1;
  card->totalPages = sb.pagesPerCluster * sb.clustersPerCard;
  card->pageStride = kCardPageLen + (card->spare ? kCardSpareLen : 0);
  card->erased = CardErasedValue(sb.cardFlags);
  card->indirectCacheCluster = -1;
  card->fatCacheCluster = -1;
  card->fatPageDirty[0] = card->fatPageDirty[1] = false;
  card->fatDeferDepth = 0;
  card->freeHint = sb.allocOffset;
  // With allocOffset 41 and allocEnd 8135, the search ends at 8135 in the first case and at 8176
  // in the second. The sum is made in 64 bits and cut to the card's cluster count, so the cast
  // below is lossless.
  uint64_t end = card->searchEndIsAllocEnd ? uint64_t{sb.allocEnd}
                                           : uint64_t{sb.allocOffset} + sb.allocEnd;
  if (end > sb.clustersPerCard) end = sb.clustersPerCard;
  card->searchEnd = static_cast<uint32_t>(end);
  return 0;
}

int CardMountImage(CardImage* card, const CardImageIo& io, uint32_t imageSize,
                   bool searchEndIsAllocEnd) {
  std::memset(card, 0, sizeof *card);
  card->io = io;
  card->imageSize = imageSize;
  card->searchEndIsAllocEnd = searchEndIsAllocEnd;
  // Zero is a real cluster number, so the memset alone would make the empty caches look as if they
  // held cluster 0.
  card->indirectCacheCluster = -1;
  card->fatCacheCluster = -1;
  if (imageSize > kCardMaxImageSize) return kCardMountBadSize;
  // An image too small for a superblock is not read at all; the -1 gives it the same result as a
  // short read.
  const int got = imageSize < kCardSuperblockLen
                      ? -1
                      : io.readAt(io.context, 0, card->superblockBytes, kCardSuperblockLen);
  if (got != kCardSuperblockLen) return kCardMountShortRead;
  if (CardHasMagic(card->superblockBytes)) {
    if (card->superblockBytes[kSbCardType] != kCardTypePs2) return kCardMountNotPs2;
    const int rc = CardApplySuperblock(card);
    if (rc < 0) return rc;
    card->formatted = true;
    return 0;
  }
  // No identification text: the superblock a format would write, kept in memory only.
  CardGeometry geometry;
  if (CardDefaultGeometry(imageSize, &geometry) < 0) return kCardMountBadSize;
  BuildCardSuperblock(geometry.totalPages, geometry.clustersPerCard, card->superblockBytes);
  ParseCardSuperblock(card->superblockBytes, &card->sb);
  card->spare = geometry.spare;
  card->totalPages = geometry.totalPages;
  card->pageStride = kCardPageLen + (card->spare ? kCardSpareLen : 0);
  card->erased = CardErasedValue(card->sb.cardFlags);
  // freeHint and searchEnd are still zero from the memset, so the free-cluster range is empty
  // until CardApplySuperblock sets it.
  card->formatted = false;
  return 0;
}

// With 8192 clusters and allocOffset 41 there is room for 8151: an allocEnd of 8135 is returned as
// it is, one of 9000 becomes 8151. An allocOffset at or past the card's end gives 0.
uint32_t CardDataClusters(const CardImage* card) {
  const uint64_t room = card->sb.clustersPerCard > card->sb.allocOffset
                            ? card->sb.clustersPerCard - card->sb.allocOffset
                            : 0;
  return static_cast<uint32_t>(card->sb.allocEnd < room ? card->sb.allocEnd : room);
}

// Accepts exactly the numbers below CardDataClusters; the 64-bit sum keeps a huge relative number
// from wrapping into range.
bool CardClusterValid(const CardImage* card, uint32_t relative) {
  return relative < card->sb.allocEnd &&
         uint64_t{card->sb.allocOffset} + relative < card->sb.clustersPerCard;
}

int CardReadPage(CardImage* card, uint32_t page, uint8_t* data) {
  if (page >= card->totalPages) return -IO_EIO;
  return ReadExact(card, PageOffset(card, page), data, kCardPageLen);
}

// Data and spare codes go out in a single write of one stride, 512 or 528 bytes, so the codes
// match the data written with them.
int CardWritePage(CardImage* card, uint32_t page, const uint8_t* data) {
  if (page >= card->totalPages) return -IO_EIO;
  uint8_t slot[kCardPageLen + kCardSpareLen];
  LayOutPages(card, data, 1, slot);
  return WriteExact(card, PageOffset(card, page), slot, card->pageStride);
}

int CardReadInCluster(CardImage* card, uint32_t absCluster, uint32_t offset, uint8_t* data,
                      uint32_t length) {
  if (offset + length > kCardClusterLen || absCluster >= card->sb.clustersPerCard)
    return -IO_EIO;
  if (length == 0) return 0;
  const uint32_t firstPage = absCluster * 2 + offset / kCardPageLen;
  const uint32_t inPage = offset % kCardPageLen;
  // Without spare areas the two pages adjoin in the image, so even a range crossing them is one
  // read.
  if (!card->spare || inPage + length <= kCardPageLen)
    return ReadExact(card, PageOffset(card, firstPage) + inPage, data, length);
  // Spans both pages of a cluster with a spare area between them.
  const uint32_t head = kCardPageLen - inPage;
  int rc = ReadExact(card, PageOffset(card, firstPage) + inPage, data, head);
  if (rc == 0) rc = ReadExact(card, PageOffset(card, firstPage + 1), data + head, length - head);
  return rc;
}

// The count limit is what keeps the pages within runBuffer, which holds 64 clusters at the larger
// stride. Without spare areas the bytes go straight to the caller's buffer.
int CardReadClusters(CardImage* card, uint32_t absCluster, uint32_t count, uint8_t* data) {
  if (count > kCardRunClusters || uint64_t{absCluster} + count > card->sb.clustersPerCard)
    return -IO_EIO;
  const uint32_t pages = count * 2;
  if (!card->spare)
    return ReadExact(card, PageOffset(card, absCluster * 2), data, pages * kCardPageLen);
  const int rc =
      ReadExact(card, PageOffset(card, absCluster * 2), card->runBuffer, pages * card->pageStride);
  if (rc < 0) return rc;
  for (uint32_t i = 0; i < pages; ++i)
    std::memcpy(data + i * kCardPageLen, card->runBuffer + i * card->pageStride, kCardPageLen);
  return 0;
}

int CardWriteClusters(CardImage* card, uint32_t absCluster, uint32_t count,
                      const uint8_t* data) {
  if (count > kCardRunClusters || uint64_t{absCluster} + count > card->sb.clustersPerCard)
    return -IO_EIO;
  const uint32_t pages = count * 2;
  if (!card->spare)
    return WriteExact(card, PageOffset(card, absCluster * 2), data, pages * kCardPageLen);
  LayOutPages(card, data, pages, card->runBuffer);
  return WriteExact(card, PageOffset(card, absCluster * 2), card->runBuffer,
                    pages * card->pageStride);
}

// A failure part way leaves the earlier runs erased. Cached FAT clusters are not dropped here.
int CardErasePages(CardImage* card, uint32_t first, uint32_t pages) {
  if (uint64_t{first} + pages > card->totalPages) return -IO_EIO;
  // Every erased page has the same spare area: lay a run out once and repeat it.
  const uint32_t runPages = kCardRunClusters * 2;
  uint8_t page[kCardPageLen];
  std::memset(page, card->erased, sizeof page);
  for (uint32_t i = 0; i < runPages; ++i) {
    uint8_t* slot = card->runBuffer + i * card->pageStride;
    std::memcpy(slot, page, kCardPageLen);
    if (card->spare) CardSpareArea(page, card->erased, slot + kCardPageLen);
  }
  // The buffer is written from its start each time, so 300 pages go out as 128, 128 and 44.
  while (pages > 0) {
    const uint32_t now = pages < runPages ? pages : runPages;
    const int rc = WriteExact(card, PageOffset(card, first), card->runBuffer, now * card->pageStride);
    if (rc < 0) return rc;
    first += now;
    pages -= now;
  }
  return 0;
}
