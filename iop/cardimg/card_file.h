// An open file of a card: reading and writing from a position along its cluster chain.
#pragma once

#include <cstdint>

#include "iop/cardimg/card_image.h"
#include "iop/cardimg/lookup.h"

struct CardFile {
  CardEntryPlace entryPlace;  // where the file's entry lives
  CardDirEntry entry;
  int flags;                  // open flags
  uint32_t firstCluster;      // kCardNoCluster for a file without data
  uint32_t size;
  uint32_t position;
  // The chain position last reached: the cluster at chain index cursorIndex.
  uint32_t cursorIndex;
  uint32_t cursorCluster;
  // The chain's length and last cluster, once known (chainKnown).
  bool chainKnown;
  uint32_t chainClusters;
  uint32_t lastCluster;
};

// Opens (or with FIO_O_CREAT makes) a file. Truncate empties it. A deleted entry of the
// name is taken over only when creating; folders cannot be opened.
int CardOpenFile(CardImage* card, const char* path, int flags, CardFile* file);
int CardReadFile(CardImage* card, CardFile* file, uint8_t* buffer, uint32_t length);
// Writes all of the bytes or none of them: a write that finds too few free clusters
// fails with -IO_ENOSPC and leaves the file and the FAT as they were.
int CardWriteFile(CardImage* card, CardFile* file, const uint8_t* buffer, uint32_t length);
int CardSeekFile(CardFile* file, int64_t offset, int whence);

// Frees every cluster of an allocated chain (FAT free word); the hint drops to the
// lowest. Stops at the first word that is not an allocated link.
int CardFreeChain(CardImage* card, uint32_t first);
