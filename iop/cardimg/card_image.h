// A mounted card image: how its bytes are reached, its superblock and geometry, the
// FAT caches and the free-cluster hint. Page and cluster access follows the image's
// layout (512 data bytes per page, each followed by a 16-byte spare area when present)
// and never reaches outside the image.
#pragma once

#include <cstdint>

#include "iop/cardimg/ecc.h"
#include "iop/cardimg/superblock.h"

// Where an image's bytes live: an I/O-manager descriptor for the card-image device, a
// host file for the memory-card service, memory in tests. Both return the bytes moved
// or a negative code.
struct CardImageIo {
  void* context;
  int (*readAt)(void* context, uint32_t offset, void* buffer, uint32_t length);
  int (*writeAt)(void* context, uint32_t offset, const void* buffer, uint32_t length);
};

// Cluster runs moved with one image access.
constexpr uint32_t kCardRunClusters = 64;

struct CardImage {
  CardImageIo io;
  uint8_t superblockBytes[kCardSuperblockLen];
  CardSuperblock sb;
  bool formatted;
  bool spare;
  uint32_t imageSize;
  uint32_t totalPages;
  uint32_t pageStride;  // bytes from one page to the next in the image
  uint8_t erased;
  // The indirect and FAT clusters last read (absolute numbers, -1 for none). A FAT
  // change is written to the image before the operation that made it returns.
  int64_t indirectCacheCluster;
  uint8_t indirectCache[kCardClusterLen];
  int64_t fatCacheCluster;
  uint8_t fatCache[kCardClusterLen];
  bool fatPageDirty[2];
  int fatDeferDepth;  // > 0 while a batch of FAT changes is being made
  // Free-cluster search: absolute numbers from freeHint up to searchEnd (exclusive).
  uint32_t freeHint;
  uint32_t searchEnd;
  bool searchEndIsAllocEnd;  // searchEnd follows alloc_end read as an absolute number
  uint8_t runBuffer[kCardRunClusters * 2 * (512 + 16)];
};

// Results of CardMountImage, the card-image device's mount codes.
constexpr int kCardMountShortRead = -3;
constexpr int kCardMountNotPs2 = -4;
constexpr int kCardMountBadSize = -6;

// Sets the card up from the image behind io (imageSize bytes): 0 when mounted
// (formatted or not, see card->formatted), or a mount code. The free-cluster search
// covers absolute clusters alloc_offset to alloc_end - 1 when searchEndIsAllocEnd (the
// card-image device's range), else all data clusters alloc_offset to alloc_offset +
// alloc_end - 1 (the memory-card service's).
int CardMountImage(CardImage* card, const CardImageIo& io, uint32_t imageSize,
                   bool searchEndIsAllocEnd);
// Rebuilds geometry and caches from card->superblockBytes (after a format).
int CardApplySuperblock(CardImage* card);

// True when a relative cluster number names a data cluster of this card.
bool CardClusterValid(const CardImage* card, uint32_t relative);
// How many data clusters the card really has: the superblock's allocation end, cut to
// the clusters the image holds after the allocation offset. Every walk of a chain is
// bounded by it (a damaged superblock may name billions).
uint32_t CardDataClusters(const CardImage* card);
// Page access by absolute page number; data only (512 bytes), spare codes written.
int CardReadPage(CardImage* card, uint32_t page, uint8_t* data);
int CardWritePage(CardImage* card, uint32_t page, const uint8_t* data);
// Bytes inside one absolute cluster: offset + length <= 1024.
int CardReadInCluster(CardImage* card, uint32_t absCluster, uint32_t offset, uint8_t* data,
                      uint32_t length);
// Whole consecutive absolute clusters, count <= kCardRunClusters.
int CardReadClusters(CardImage* card, uint32_t absCluster, uint32_t count, uint8_t* data);
int CardWriteClusters(CardImage* card, uint32_t absCluster, uint32_t count,
                      const uint8_t* data);
// Writes `pages` erased pages from absolute page `first`.
int CardErasePages(CardImage* card, uint32_t first, uint32_t pages);
