// The card's superblock (the first 384 bytes of page 0) and the geometry of an image:
// whether its pages carry spare areas, how many pages and clusters it holds.
#pragma once

#include <cstdint>

constexpr int kCardSuperblockLen = 384;
constexpr int kCardIndirectListLen = 32;
constexpr int kCardClusterLen = 1024;
constexpr int kCardFatEntriesPerCluster = 256;
constexpr uint8_t kCardTypePs2 = 2;
constexpr uint8_t kCardFlagsNew = 0x2B;
constexpr uint8_t kCardFlagErasedZero = 0x10;  // erased bytes are 0x00 instead of 0xFF
// Offsets of the fields this system reads or writes.
constexpr int kSbMagic = 0x000;
constexpr int kSbPageLen = 0x028;
constexpr int kSbPagesPerCluster = 0x02A;
constexpr int kSbPagesPerBlock = 0x02C;
constexpr int kSbClustersPerCard = 0x030;
constexpr int kSbAllocOffset = 0x034;
constexpr int kSbAllocEnd = 0x038;
constexpr int kSbRootCluster = 0x03C;
constexpr int kSbBackupBlock1 = 0x040;
constexpr int kSbBackupBlock2 = 0x044;
constexpr int kSbIndirectList = 0x050;
constexpr int kSbBadBlockList = 0x0D0;
constexpr int kSbCardType = 0x150;
constexpr int kSbCardFlags = 0x151;

extern const char kCardMagic[];      // the full identification text written by format
constexpr int kCardMagicCheckLen = 27;  // a mount compares this much of it

// The fields the driver works with, taken from the 384 bytes.
struct CardSuperblock {
  uint16_t pageLen;
  uint16_t pagesPerCluster;
  uint16_t pagesPerBlock;
  uint32_t clustersPerCard;
  uint32_t allocOffset;
  uint32_t allocEnd;
  uint32_t rootCluster;
  uint32_t backupBlock1;
  uint32_t backupBlock2;
  uint32_t indirectList[kCardIndirectListLen];
  uint8_t cardType;
  uint8_t cardFlags;
};

// True when the bytes begin with the identification text.
bool CardHasMagic(const uint8_t* bytes);
void ParseCardSuperblock(const uint8_t bytes[kCardSuperblockLen], CardSuperblock* sb);
// The superblock of a new image of totalPages pages and clustersPerCard clusters.
void BuildCardSuperblock(uint32_t totalPages, uint32_t clustersPerCard,
                         uint8_t bytes[kCardSuperblockLen]);
// Erased value of a card: 0x00 when card_flags says so, else 0xFF.
uint8_t CardErasedValue(uint8_t cardFlags);

// Geometry of an image: spare areas, total pages, clusters.
struct CardGeometry {
  bool spare;
  uint32_t totalPages;
  uint32_t clustersPerCard;
};
// The default geometry from the image size alone (an image without the identification
// text): 0, or -1 when the size fits neither layout.
int CardDefaultGeometry(uint64_t imageSize, CardGeometry* geometry);
// Whether an image with this superblock has spare areas: 1 with, 0 without, -1 when
// its size fits neither layout.
int CardSpareFromSize(const CardSuperblock& sb, uint64_t imageSize);
// The largest image the driver accepts (the indirect list's reach is 2 GiB of data).
constexpr uint64_t kCardMaxImageSize = 0x7FFFFFFFull;
