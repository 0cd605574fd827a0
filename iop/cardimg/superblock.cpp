/*
 * Translates the 384 superblock bytes of a PS2 memory card image into a CardSuperblock, builds
 * those bytes for a new card, and derives page counts from image sizes. When CardHasMagic accepts
 * an image, the parsed fields let CardSpareFromSize settle its layout; otherwise
 * CardDefaultGeometry supplies the counts that BuildCardSuperblock takes. The functions share no
 * state and write through the caller's pointers.
 */
#include "iop/cardimg/superblock.h"

#include <cstring>

#include "iop/cardimg/card_bytes.h"
#include "iop/cardimg/ecc.h"

const char kCardMagic[] = "Sony PS2 Memory Card Format 1.2.0.0";

// The 27 compared characters end after "Format", so a card with a different version number still
// matches.
bool CardHasMagic(const uint8_t* bytes) {
  return std::memcmp(bytes + kSbMagic, kCardMagic, kCardMagicCheckLen) == 0;
}

// Copies the fields without judging them, so zero or oversized values reach the caller as they
// stand.
void ParseCardSuperblock(const uint8_t bytes[kCardSuperblockLen], CardSuperblock* sb) {
  sb->pageLen = CardGet16(bytes + kSbPageLen);
  sb->pagesPerCluster = CardGet16(bytes + kSbPagesPerCluster);
  sb->pagesPerBlock = CardGet16(bytes + kSbPagesPerBlock);
  sb->clustersPerCard = CardGet32(bytes + kSbClustersPerCard);
  sb->allocOffset = CardGet32(bytes + kSbAllocOffset);
  sb->allocEnd = CardGet32(bytes + kSbAllocEnd);
  sb->rootCluster = CardGet32(bytes + kSbRootCluster);
  sb->backupBlock1 = CardGet32(bytes + kSbBackupBlock1);
  sb->backupBlock2 = CardGet32(bytes + kSbBackupBlock2);
  for (int i = 0; i < kCardIndirectListLen; ++i)
    sb->indirectList[i] = CardGet32(bytes + kSbIndirectList + 4 * i);
  sb->cardType = bytes[kSbCardType];
  sb->cardFlags = bytes[kSbCardFlags];
}

uint8_t CardErasedValue(uint8_t cardFlags) {
  return (cardFlags & kCardFlagErasedZero) ? 0x00 : 0xFF;
}

void BuildCardSuperblock(uint32_t totalPages, uint32_t clustersPerCard,
                         uint8_t bytes[kCardSuperblockLen]) {
  const uint8_t erased = CardErasedValue(kCardFlagsNew);
  const uint32_t pagesPerBlock = 16;
  const uint32_t pagesPerCluster = 2;
  const uint32_t p = totalPages;
  // kCardFlagsNew lacks the 0x10 bit, so the fill is 0xFF, and fields not written below, such as
  // the bad-block list, keep it.
  std::memset(bytes, erased, kCardSuperblockLen);
  std::memcpy(bytes + kSbMagic, kCardMagic, sizeof kCardMagic);  // with its NUL
  CardPut16(bytes + kSbPageLen, kCardPageLen);
  CardPut16(bytes + kSbPagesPerCluster, pagesPerCluster);
  CardPut16(bytes + kSbPagesPerBlock, pagesPerBlock);
  CardPut16(bytes + 0x02E, 0xFF00);
  // For 16384 pages this is 32766 / 1024 = 31, plus 0, plus 10, giving 41. The page count is a
  // divisor here and must not be zero.
  const uint32_t allocOffset = (2 * (p - 1) / 1024) + ((p - 1) / (p * 4)) + 10;
  const uint32_t blocks = p / pagesPerBlock;
  CardPut32(bytes + kSbClustersPerCard, clustersPerCard);
  CardPut32(bytes + kSbAllocOffset, allocOffset);
  // The last term, 16 clusters, leaves room for the two backup blocks at the card's end: 8192 - 41
  // - 16 = 8135.
  CardPut32(bytes + kSbAllocEnd,
            clustersPerCard - allocOffset - 2 * (pagesPerBlock / pagesPerCluster));
  CardPut32(bytes + kSbRootCluster, 0);
  CardPut32(bytes + kSbBackupBlock1, blocks - 1);
  CardPut32(bytes + kSbBackupBlock2, blocks - 2);
  // Indirect FAT clusters: one entry per 65536 pages, skipping numbers whose page pair
  // would start an erase block.
  std::memset(bytes + kSbIndirectList, 0, 4 * kCardIndirectListLen);
  uint32_t v = 8;
  // Up to 65536 pages get the single entry 8. On larger cards i = 8 gives w = 16, so the entry
  // becomes 24 and v moves to 16, which makes the next entry 25.
  for (uint32_t i = 0; i <= (p - 1) / 65536 && i < kCardIndirectListLen; ++i) {
    const uint32_t w = v + i;
    uint32_t entry = w;
    if ((2 * w) % 16 == 0) {
      entry = w + i;
      v = w;
    }
    CardPut32(bytes + kSbIndirectList + 4 * i, entry);
  }
  bytes[kSbCardType] = kCardTypePs2;
  bytes[kSbCardFlags] = kCardFlagsNew;
  CardPut16(bytes + 0x152, 0);
  CardPut32(bytes + 0x158, kCardFatEntriesPerCluster);
  CardPut32(bytes + 0x15C, static_cast<uint32_t>(uint64_t{kCardPageLen} * p / (1024 * 1024)));
  CardPut32(bytes + 0x160, 0xFFFFFFFF);
  CardPut32(bytes + 0x170, static_cast<uint32_t>(uint64_t{clustersPerCard} * 97 / 100));
  CardPut32(bytes + 0x17C, 0xFFFFFFFF);
}

int CardDefaultGeometry(uint64_t imageSize, CardGeometry* geometry) {
  if (imageSize == 0 || imageSize > kCardMaxImageSize) return -1;
  // The spare layout is tried first and wins when a size divides both ways. 8650752 bytes give
  // 16384 pages and 8192 clusters.
  if (imageSize % (kCardPageLen + kCardSpareLen) == 0) {
    *geometry = {true, static_cast<uint32_t>(imageSize / 528),
                 static_cast<uint32_t>(imageSize / 1056)};
    return 0;
  }
  if (imageSize % kCardPageLen == 0) {
    *geometry = {false, static_cast<uint32_t>(imageSize / 512),
                 static_cast<uint32_t>(imageSize / 1024)};
    return 0;
  }
  return -1;
}

int CardSpareFromSize(const CardSuperblock& sb, uint64_t imageSize) {
  // The products are 64-bit so that large field values cannot wrap into a matching size.
  const uint64_t pages = uint64_t{sb.pagesPerCluster} * sb.clustersPerCard;
  if (pages == 0) return -1;
  if (imageSize == pages * (uint64_t{sb.pageLen} + kCardSpareLen)) return 1;
  if (imageSize == pages * sb.pageLen) return 0;
  return -1;
}
