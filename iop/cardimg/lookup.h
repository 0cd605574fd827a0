// Folders of a card: reading their entries in order, finding a path, adding an entry.
#pragma once

#include <cstdint>

#include "iop/cardimg/card_image.h"
#include "iop/cardimg/dir_entry.h"

// Where an entry lives: the relative cluster holding it and its page in that cluster.
struct CardEntryPlace {
  uint32_t cluster;
  uint8_t page;
};

// A folder: its first cluster, the entry that holds its entry count (its own entry in
// its parent, or the root's "."), and that count, cut to what the card can hold.
struct CardFolder {
  uint32_t firstCluster;
  CardEntryPlace countPlace;
  uint32_t count;
};

// One entry found in a folder.
struct CardEntryRef {
  CardDirEntry entry;
  CardEntryPlace place;
  uint32_t index;     // index in its folder
  bool isRoot;        // the root itself (entry is the root's ".")
  CardFolder folder;  // the folder holding the entry
};

// Reading a folder's entries in order (page 0, page 1, next cluster of the chain).
struct CardFolderCursor {
  uint32_t cluster;
  uint32_t index;
  uint32_t count;
  bool ended;
  bool loaded;                    // `data` holds the current cluster's two entries
  uint8_t data[2 * kCardEntryLen];
};

int CardReadEntry(CardImage* card, CardEntryPlace place, CardDirEntry* entry);
int CardWriteEntry(CardImage* card, CardEntryPlace place, const CardDirEntry& entry);

int CardRootFolder(CardImage* card, CardFolder* folder);
// The folder an entry stands for (a folder entry, or the root).
int CardFolderOfEntry(CardImage* card, const CardEntryRef& ref, CardFolder* folder);

void CardCursorStart(const CardFolder& folder, CardFolderCursor* cursor);
// 1 with the next entry (live or not), 0 when the folder's entries are done, negative
// for a damaged chain.
int CardCursorNext(CardImage* card, CardFolderCursor* cursor, const CardFolder& folder,
                   CardEntryRef* ref);

// What a path names. Returns 1 when found (ref set), 0 when the last component is not
// in its folder (parent and name set), -IO_ENOENT when a folder on the way is missing,
// -IO_ENAMETOOLONG for a last component longer than a card name, other negative codes
// for a damaged card. A live entry is preferred to a deleted one of the same name;
// folders on the way must be live.
struct CardLookupResult {
  CardEntryRef ref;
  CardFolder parent;
  char name[kCardNameLen + 1];
};
int CardLookup(CardImage* card, const char* path, CardLookupResult* result);

// True for a name a new entry may carry.
bool CardNameValid(const char* name);
// Adds an entry as the folder's next one (allocating a cluster for it when the count is
// even) and writes the folder's count back. On success *ref describes the new entry and
// *folder holds the new count.
int CardAddEntry(CardImage* card, CardFolder* folder, const CardDirEntry& entry,
                 CardEntryRef* ref);
// Writes a folder's entry count back into the entry that holds it.
int CardWriteFolderCount(CardImage* card, const CardFolder& folder, uint32_t count);
