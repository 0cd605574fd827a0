#include "iop/cardimg/card_ops.h"

#include <cstring>

#include "iop/cardimg/card_clock.h"
#include "iop/cardimg/card_file.h"
#include "iop/cardimg/fat.h"

namespace {

int FindLive(CardImage* card, const char* path, CardLookupResult* found) {
  const int rc = CardLookup(card, path, found);
  if (rc < 0) return rc;
  if (rc == 0 || !CardEntryLive(found->ref.entry)) return -IO_ENOENT;
  return 0;
}

// Deletes one entry as removal does: the chain's links keep their numbers with bit 31
// cleared (so the chain can be brought back), its last cluster becomes free, and the
// entry loses its exists bit. A damaged chain is marked as far as it goes.
int DeleteEntry(CardImage* card, const CardEntryRef& ref) {
  CardFatBeginBatch(card);
  int rc = 0;
  uint32_t cluster = ref.entry.cluster;
  if (CardClusterValid(card, cluster)) {
    while (true) {
      uint32_t word;
      rc = CardFatGet(card, cluster, &word);
      if (rc < 0 || FatIsFree(word)) break;
      const uint32_t abs = cluster + card->sb.allocOffset;
      if (abs < card->freeHint) card->freeHint = abs;
      const uint32_t next = word & ~kFatAllocatedBit;
      if (word == kFatChainEnd || !CardClusterValid(card, next)) {
        rc = CardFreeCluster(card, cluster);
        break;
      }
      // Clearing bit 31 as the walk goes makes a looping chain end where it loops.
      rc = CardFatSet(card, cluster, next);
      if (rc < 0) break;
      cluster = next;
    }
  }
  const int flushed = CardFatEndBatch(card);
  if (rc == 0) rc = flushed;
  if (rc < 0) return rc;
  CardDirEntry entry = ref.entry;
  entry.mode = static_cast<uint16_t>(entry.mode & ~kCardModeExists);
  return CardWriteEntry(card, ref.place, entry);
}

// Writes the "." and ".." of a folder whose first cluster is `cluster`, in folder
// `parent` at index `index`.
int WriteDotEntries(CardImage* card, uint32_t cluster, const CardFolder& parent,
                    uint32_t index, const uint8_t now[8]) {
  CardDirEntry dot = MakeCardDirEntry(kCardModeNewFolder, 0, parent.firstCluster, ".", now);
  dot.dirEntry = index;
  int rc = CardWriteEntry(card, {cluster, 0}, dot);
  if (rc == 0)
    rc = CardWriteEntry(card, {cluster, 1}, MakeCardDirEntry(kCardModeNewFolder, 0, 0, "..", now));
  return rc;
}

// Makes a deleted folder live again as an empty one-cluster folder, when its first
// cluster has not been given to anything else since: 0, or -IO_EBUSY when it has.
int ReviveFolder(CardImage* card, CardEntryRef& ref) {
  const uint32_t cluster = ref.entry.cluster;
  uint32_t word;
  if (!CardClusterValid(card, cluster)) return -IO_EBUSY;
  int rc = CardFatGet(card, cluster, &word);
  if (rc < 0) return rc;
  if (!FatIsFree(word)) return -IO_EBUSY;
  rc = CardFatSet(card, cluster, kFatChainEnd);
  if (rc < 0) return rc;
  uint8_t now[8];
  CardTimeNow(now);
  rc = WriteDotEntries(card, cluster, ref.folder, ref.index, now);
  if (rc < 0) return rc;
  ref.entry.mode = static_cast<uint16_t>(ref.entry.mode | kCardModeExists);
  ref.entry.length = 2;
  std::memcpy(ref.entry.created, now, 8);
  std::memcpy(ref.entry.modified, now, 8);
  return CardWriteEntry(card, ref.place, ref.entry);
}

// Makes a deleted file live again: its chain's links get bit 31 back up to the first
// word that is free or points at a cluster in use, which becomes the chain's end.
int ReviveFile(CardImage* card, CardEntryRef& ref) {
  uint32_t cluster = ref.entry.cluster;
  if (CardClusterValid(card, cluster)) {
    uint32_t word;
    int rc = CardFatGet(card, cluster, &word);
    if (rc < 0) return rc;
    if (!FatIsFree(word)) return -IO_EBUSY;
    CardFatBeginBatch(card);
    while (rc == 0) {
      rc = CardFatGet(card, cluster, &word);
      if (rc < 0) break;
      uint32_t nextWord = kFatChainEnd;
      const bool link = word != kFatFree && CardClusterValid(card, word) &&
                        CardFatGet(card, word, &nextWord) == 0 && FatIsFree(nextWord);
      if (!link) {
        rc = CardFatSet(card, cluster, kFatChainEnd);
        break;
      }
      rc = CardFatSet(card, cluster, kFatAllocatedBit | word);
      cluster = word;
    }
    const int flushed = CardFatEndBatch(card);
    if (rc == 0) rc = flushed;
    if (rc < 0) return rc;
  }
  uint8_t now[8];
  CardTimeNow(now);
  ref.entry.mode = static_cast<uint16_t>(ref.entry.mode | kCardModeExists);
  std::memcpy(ref.entry.created, now, 8);
  std::memcpy(ref.entry.modified, now, 8);
  return CardWriteEntry(card, ref.place, ref.entry);
}

}  // namespace

void CardStatOfEntry(const CardDirEntry& entry, iox_stat_t* stat) {
  std::memset(stat, 0, sizeof *stat);
  stat->mode = entry.mode;
  stat->attr = entry.attr;
  stat->size = entry.length;
  std::memcpy(stat->ctime, entry.created, 8);
  CardTimeNow(stat->atime);
  std::memcpy(stat->mtime, entry.modified, 8);
  stat->hisize = 0;
  // The entry's first cluster names a folder however it is reached, so that a walk can
  // tell a folder it has been in already (a damaged card may hold a folder in itself).
  stat->private_5 = entry.cluster;
}

int CardGetStat(CardImage* card, const char* path, iox_stat_t* stat) {
  CardLookupResult found;
  const int rc = FindLive(card, path, &found);
  if (rc < 0) return rc;
  CardStatOfEntry(found.ref.entry, stat);
  return 0;
}

int CardChStat(CardImage* card, const char* path, const iox_stat_t* stat, unsigned mask) {
  CardLookupResult found;
  const int rc = FindLive(card, path, &found);
  if (rc < 0) return rc;
  CardDirEntry& entry = found.ref.entry;
  const uint16_t kept = kCardModeExists | kCardModeFolder | kCardModeFile;
  if (mask & FIO_CST_MODE)
    entry.mode = static_cast<uint16_t>((entry.mode & kept) | (stat->mode & 0xFFFF & ~kept));
  if (mask & FIO_CST_ATTR) entry.attr = stat->attr;
  if (mask & FIO_CST_SIZE) entry.length = stat->size;
  if (mask & FIO_CST_CT) std::memcpy(entry.created, stat->ctime, 8);
  if (mask & FIO_CST_MT) std::memcpy(entry.modified, stat->mtime, 8);
  return CardWriteEntry(card, found.ref.place, entry);
}

int CardRemove(CardImage* card, const char* path) {
  CardLookupResult found;
  const int rc = FindLive(card, path, &found);
  if (rc < 0) return rc;
  if (found.ref.isRoot || !CardEntryIsFile(found.ref.entry)) return -IO_EISDIR;
  return DeleteEntry(card, found.ref);
}

int CardMkdir(CardImage* card, const char* path) {
  CardLookupResult found;
  int rc = CardLookup(card, path, &found);
  if (rc < 0) return rc;
  if (rc == 1 && (found.ref.isRoot || CardEntryLive(found.ref.entry))) return -IO_EEXIST;
  if (rc == 1 && CardEntryIsFolder(found.ref.entry)) {
    rc = ReviveFolder(card, found.ref);
    if (rc != -IO_EBUSY) return rc;
  }
  if (!CardNameValid(found.name)) return -IO_EINVAL;
  // The folder's own cluster first, so that growing the parent cannot take it.
  const int fresh = CardFindFreeCluster(card);
  if (fresh < 0) return fresh;
  const uint32_t cluster = static_cast<uint32_t>(fresh);
  rc = CardFatSet(card, cluster, kFatChainEnd);
  if (rc < 0) return rc;
  uint8_t now[8];
  CardTimeNow(now);
  rc = WriteDotEntries(card, cluster, found.parent, found.parent.count, now);
  CardEntryRef added;
  if (rc == 0)
    rc = CardAddEntry(card, &found.parent,
                      MakeCardDirEntry(kCardModeNewFolder, 2, cluster, found.name, now), &added);
  if (rc < 0) CardFreeCluster(card, cluster);
  return rc;
}

int CardFolderEmpty(CardImage* card, const CardFolder& folder) {
  CardFolderCursor cursor;
  CardCursorStart(folder, &cursor);
  CardEntryRef ref;
  int rc;
  while ((rc = CardCursorNext(card, &cursor, folder, &ref)) > 0)
    if (ref.index >= 2 && CardEntryLive(ref.entry)) return 0;
  return rc < 0 ? rc : 1;
}

namespace {

// Folders inside folders deeper than this are taken for a damaged (looping) card.
constexpr int kCardFolderDepthLimit = 64;

// Marks every live entry of a folder after "." and ".." deleted, the contents of its
// subfolders first, so that no cluster stays allocated without an entry reaching it.
int DeleteFolderContents(CardImage* card, const CardEntryRef& folderRef, int depth) {
  if (depth > kCardFolderDepthLimit) return -IO_EIO;
  CardFolder folder;
  int rc = CardFolderOfEntry(card, folderRef, &folder);
  if (rc < 0) return 0;  // a damaged folder still goes: nothing of it can be read
  CardFolderCursor cursor;
  CardCursorStart(folder, &cursor);
  CardEntryRef ref;
  while ((rc = CardCursorNext(card, &cursor, folder, &ref)) > 0) {
    if (ref.index < 2 || !CardEntryLive(ref.entry)) continue;
    if (CardEntryIsFolder(ref.entry)) {
      rc = DeleteFolderContents(card, ref, depth + 1);
      if (rc < 0) return rc;
    }
    rc = DeleteEntry(card, ref);
    if (rc < 0) return rc;
  }
  return 0;  // what could be read of a damaged folder was deleted
}

}  // namespace

int CardRmdir(CardImage* card, const char* path) {
  CardLookupResult found;
  int rc = FindLive(card, path, &found);
  if (rc < 0) return rc;
  if (found.ref.isRoot) return -IO_EBUSY;
  if (!CardEntryIsFolder(found.ref.entry)) return -IO_ENOTDIR;
  rc = DeleteFolderContents(card, found.ref, 0);
  if (rc < 0) return rc;
  return DeleteEntry(card, found.ref);
}

int CardReplaceContents(CardImage* card, const char* source, const char* target) {
  CardLookupResult from, to;
  int rc = FindLive(card, source, &from);
  if (rc < 0) return rc;
  rc = FindLive(card, target, &to);
  if (rc < 0) return rc;
  if (from.ref.isRoot || to.ref.isRoot || !CardEntryIsFile(from.ref.entry) ||
      !CardEntryIsFile(to.ref.entry))
    return -IO_EISDIR;
  if (from.ref.place.cluster == to.ref.place.cluster && from.ref.place.page == to.ref.place.page)
    return -IO_EINVAL;
  // The switch: one entry write gives the target the new chain.
  CardDirEntry switched = to.ref.entry;
  switched.cluster = from.ref.entry.cluster;
  switched.length = from.ref.entry.length;
  std::memcpy(switched.modified, from.ref.entry.modified, 8);
  rc = CardWriteEntry(card, to.ref.place, switched);
  if (rc < 0) return rc;
  // The source now stands for the old chain, which goes with it.
  CardEntryRef old = from.ref;
  old.entry.cluster = to.ref.entry.cluster;
  old.entry.length = to.ref.entry.length;
  rc = CardWriteEntry(card, old.place, old.entry);
  if (rc < 0) return rc;
  return DeleteEntry(card, old);
}

int CardRename(CardImage* card, const char* path, const char* newName) {
  const char* name = newName;
  for (const char* p = newName; *p != '\0'; ++p)
    if (*p == '/' || *p == ':') name = p + 1;
  if (!CardNameValid(name)) return -IO_EINVAL;
  CardLookupResult found;
  int rc = FindLive(card, path, &found);
  if (rc < 0) return rc;
  if (found.ref.isRoot) return -IO_EBUSY;
  // Another live entry of the folder with that name would hide one of the two.
  CardFolderCursor cursor;
  CardCursorStart(found.ref.folder, &cursor);
  CardEntryRef other;
  while ((rc = CardCursorNext(card, &cursor, found.ref.folder, &other)) > 0)
    if (other.index != found.ref.index && CardEntryLive(other.entry) &&
        std::strcmp(other.entry.name, name) == 0)
      return -IO_EEXIST;
  if (rc < 0) return rc;
  CardDirEntry& entry = found.ref.entry;
  std::memset(entry.name, 0, sizeof entry.name);
  std::memcpy(entry.name, name, std::strlen(name));
  CardTimeNow(entry.modified);
  return CardWriteEntry(card, found.ref.place, entry);
}

int CardRecover(CardImage* card, const char* path) {
  CardLookupResult found;
  int rc = CardLookup(card, path, &found);
  if (rc < 0) return rc;
  if (rc == 0) return -IO_ENOENT;
  if (found.ref.isRoot || CardEntryLive(found.ref.entry)) return 0;
  if (CardEntryIsFolder(found.ref.entry)) return ReviveFolder(card, found.ref);
  return ReviveFile(card, found.ref);
}

int CardOpenDir(CardImage* card, const char* path, CardDir* dir) {
  CardLookupResult found;
  int rc = FindLive(card, path, &found);
  if (rc < 0) return rc;
  rc = CardFolderOfEntry(card, found.ref, &dir->folder);
  if (rc < 0) return rc;
  CardCursorStart(dir->folder, &dir->cursor);
  return 0;
}

int CardReadDir(CardImage* card, CardDir* dir, CardDirEntry* entry) {
  CardEntryRef ref;
  int rc;
  while ((rc = CardCursorNext(card, &dir->cursor, dir->folder, &ref)) > 0) {
    // Skipped too: slots that are neither a file nor a folder (an erased page read as an
    // entry where a damaged count reaches past the written ones).
    if (!CardEntryLive(ref.entry) || CardEntryIsFile(ref.entry) == CardEntryIsFolder(ref.entry))
      continue;
    *entry = ref.entry;
    return 1;
  }
  return rc;
}
