// Entry operations of a card: status, removal, folders, new names, recovery.
#pragma once

#include <cstdint>

#include "iop/cardimg/card_image.h"
#include "iop/cardimg/lookup.h"
#include "main/platform/io_common.h"

// The status of a live entry in the I/O manager's layout, the mode word as the card
// keeps it.
void CardStatOfEntry(const CardDirEntry& entry, iox_stat_t* stat);
int CardGetStat(CardImage* card, const char* path, iox_stat_t* stat);
// Writes the fields chosen by the mask (FIO_CST_MODE, ATTR, SIZE, CT, MT); a new mode
// word keeps the entry's exists and kind bits.
int CardChStat(CardImage* card, const char* path, const iox_stat_t* stat, unsigned mask);
// Marks a file deleted: its links lose bit 31, its last cluster becomes free.
int CardRemove(CardImage* card, const char* path);
int CardMkdir(CardImage* card, const char* path);
// Deletes a folder and every live entry in it, the contents of its subfolders included.
// The root cannot be removed.
int CardRmdir(CardImage* card, const char* path);
// 1 when a folder holds no live entry besides "." and "..", 0 when it does.
int CardFolderEmpty(CardImage* card, const CardFolder& folder);
// Gives the file `target` the contents of the file `source` and deletes the source with
// the target's former chain: the old contents stay whole until one entry write switches
// to the new ones (a replace that cannot lose both).
int CardReplaceContents(CardImage* card, const char* source, const char* target);
// Gives an entry a new name (the last component of newName); a name already taken by
// a live entry of the same folder is refused.
int CardRename(CardImage* card, const char* path, const char* newName);
// Brings a deleted file or folder back when its clusters were not reused.
int CardRecover(CardImage* card, const char* path);

// Listing a folder.
struct CardDir {
  CardFolder folder;
  CardFolderCursor cursor;
};
int CardOpenDir(CardImage* card, const char* path, CardDir* dir);
// 1 with the next live entry, 0 when none is left, negative for a damaged card.
int CardReadDir(CardImage* card, CardDir* dir, CardDirEntry* entry);
