#include "iop/cardimg/format.h"

#include <cstring>

#include "iop/cardimg/card_bytes.h"
#include "iop/cardimg/card_clock.h"
#include "iop/cardimg/dir_entry.h"
#include "iop/cardimg/fat.h"
#include "main/platform/io_common.h"

namespace {

constexpr uint32_t kMinFormatPages = 1024;   // 512 KiB: room for the FAT and a root folder
constexpr uint32_t kMaxFormatPages = 131072;  // 64 MiB: the FAT clusters listed in one indirect cluster

int WriteFat(CardImage* card) {
  const CardSuperblock& sb = card->sb;
  const uint32_t p = card->totalPages;
  const uint32_t indirect = sb.indirectList[0];
  const uint32_t fatClusters = sb.allocEnd / kCardFatEntriesPerCluster + 1;
  const uint32_t indirectPages = (p - 1) / 65536 + 1;  // 128 FAT cluster numbers each
  const uint32_t firstFat = indirect + indirectPages;
  if (uint64_t{firstFat} + fatClusters > sb.allocOffset || fatClusters > indirectPages * 128) return -IO_EINVAL;
  // The indirect cluster's pages list the FAT clusters, 128 to a page; unused words stay erased.
  uint8_t page[kCardPageLen];
  int rc = 0;
  for (uint32_t j = 0; j < indirectPages && rc == 0; ++j) {
    std::memset(page, card->erased, sizeof page);
    for (uint32_t k = j * 128; k < fatClusters && k < (j + 1) * 128; ++k) CardPut32(page + 4 * (k - j * 128), firstFat + k);
    rc = CardWritePage(card, (indirect + j / 2) * 2 + j % 2, page);
  }
  // Each FAT cluster: free words below alloc_end, the root's cluster as a chain end.
  for (uint32_t k = 0; k < fatClusters && rc == 0; ++k) {
    for (int half = 0; half < 2 && rc == 0; ++half) {
      std::memset(page, card->erased, sizeof page);
      for (uint32_t w = 0; w < 128; ++w) {
        const uint32_t relative = k * kCardFatEntriesPerCluster + half * 128 + w;
        if (relative >= sb.allocEnd) break;
        CardPut32(page + 4 * w, relative == 0 ? kFatChainEnd : kFatFree);
      }
      rc = CardWritePage(card, (firstFat + k) * 2 + half, page);
    }
  }
  return rc;
}

int WriteRoot(CardImage* card) {
  uint8_t now[8];
  CardTimeNow(now);
  const uint32_t rootPage = card->sb.allocOffset * 2;
  uint8_t page[kCardPageLen];
  BuildCardDirEntry(MakeCardDirEntry(kCardModeNewFolder, 2, 0, ".", now), page);
  int rc = CardWritePage(card, rootPage, page);
  if (rc == 0) {
    BuildCardDirEntry(MakeCardDirEntry(kCardModeRootParent, 0, 0, "..", now), page);
    rc = CardWritePage(card, rootPage + 1, page);
  }
  return rc;
}

}  // namespace

int CardFormat(CardImage* card) {
  CardGeometry geometry;
  if (CardDefaultGeometry(card->imageSize, &geometry) < 0) return -IO_EINVAL;
  // The layout of a formatted image follows from its size: a superblock read from the
  // image is replaced, so formatting always yields the card the geometry describes.
  if (card->formatted && card->spare != geometry.spare) {
    geometry.spare = card->spare;
    geometry.totalPages = card->totalPages;
    geometry.clustersPerCard = card->totalPages / 2;
  }
  if (geometry.totalPages < kMinFormatPages || geometry.totalPages > kMaxFormatPages)
    return -IO_EINVAL;
  card->spare = geometry.spare;
  card->totalPages = geometry.totalPages;
  card->pageStride = kCardPageLen + (card->spare ? kCardSpareLen : 0);
  BuildCardSuperblock(geometry.totalPages, geometry.clustersPerCard, card->superblockBytes);
  ParseCardSuperblock(card->superblockBytes, &card->sb);
  card->erased = CardErasedValue(card->sb.cardFlags);
  card->indirectCacheCluster = -1;
  card->fatCacheCluster = -1;
  card->fatPageDirty[0] = card->fatPageDirty[1] = false;

  int rc = CardErasePages(card, 0, geometry.totalPages);
  if (rc < 0) return rc;
  uint8_t page[kCardPageLen];
  std::memset(page, card->erased, sizeof page);
  std::memcpy(page, card->superblockBytes, kCardSuperblockLen);
  rc = CardWritePage(card, 0, page);
  if (rc == 0) rc = WriteFat(card);
  if (rc == 0) rc = WriteRoot(card);
  if (rc < 0) return rc;
  rc = CardApplySuperblock(card);
  if (rc == 0) card->formatted = true;
  return rc;
}
