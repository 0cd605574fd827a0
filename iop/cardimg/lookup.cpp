/*
 * Reaches directory entries by place (a cluster relative to allocOffset, plus page 0 or 1) and
 * builds folder reading, path lookup and appending on that. CardRootFolder and CardFolderOfEntry
 * fill a CardFolder, cutting its count to what the card can hold and keeping the place where that
 * count is stored. CardCursorStart has to run before CardCursorNext, which follows the cluster
 * chain until the count or the chain ends. CardLookup drives that cursor for each named path
 * component, while CardAddEntry walks the chain itself.
 */
#include "iop/cardimg/lookup.h"

#include <cstring>

#include "iop/cardimg/fat.h"
#include "main/platform/io_common.h"

namespace {

// Two pages make a cluster here: with allocOffset 41, cluster 3 and page 1 give page (41 + 3) * 2
// + 1 = 89.
uint32_t PageOfPlace(const CardImage* card, CardEntryPlace place) {
  return (card->sb.allocOffset + place.cluster) * 2 + place.page;
}

// A folder can hold no more entries than two per data cluster.
uint32_t CapCount(const CardImage* card, uint32_t count) {
  // Widened to 64 bits before doubling, so a large cluster count cannot wrap.
  const uint64_t cap = uint64_t{CardDataClusters(card)} * 2;
  return count > cap ? static_cast<uint32_t>(cap) : count;
}

}  // namespace

int CardReadEntry(CardImage* card, CardEntryPlace place, CardDirEntry* entry) {
  // The range check comes first because PageOfPlace computes a page number from whatever it is
  // given.
  if (!CardClusterValid(card, place.cluster) || place.page > 1) return -IO_EIO;
  uint8_t page[kCardEntryLen];
  const int rc = CardReadPage(card, PageOfPlace(card, place), page);
  if (rc < 0) return rc;
  ParseCardDirEntry(page, entry);
  return 0;
}

int CardWriteEntry(CardImage* card, CardEntryPlace place, const CardDirEntry& entry) {
  if (!CardClusterValid(card, place.cluster) || place.page > 1) return -IO_EIO;
  uint8_t page[kCardEntryLen];
  BuildCardDirEntry(entry, page);
  return CardWritePage(card, PageOfPlace(card, place), page);
}

int CardRootFolder(CardImage* card, CardFolder* folder) {
  const CardEntryPlace place{card->sb.rootCluster, 0};
  CardDirEntry dot;
  const int rc = CardReadEntry(card, place, &dot);
  if (rc < 0) return rc;
  *folder = {card->sb.rootCluster, place, CapCount(card, dot.length)};
  return 0;
}

// Keeps ref.place as countPlace, so a later CardWriteFolderCount updates the folder's entry in its
// parent. The root case reads its count from the card again instead of using ref.entry.
int CardFolderOfEntry(CardImage* card, const CardEntryRef& ref, CardFolder* folder) {
  if (ref.isRoot) return CardRootFolder(card, folder);
  if (!CardEntryIsFolder(ref.entry) || !CardClusterValid(card, ref.entry.cluster))
    return -IO_ENOTDIR;
  *folder = {ref.entry.cluster, ref.place, CapCount(card, ref.entry.length)};
  return 0;
}

void CardCursorStart(const CardFolder& folder, CardFolderCursor* cursor) {
  cursor->cluster = folder.firstCluster;
  cursor->index = 0;
  cursor->count = folder.count;
  cursor->ended = false;
  cursor->loaded = false;
}

int CardCursorNext(CardImage* card, CardFolderCursor* cursor, const CardFolder& folder,
                   CardEntryRef* ref) {
  // `ended` is sticky: after an error has been returned once, further calls return 0, not the
  // error again.
  if (cursor->ended || cursor->index >= cursor->count) return 0;
  // Entries 0 and 1 share the first cluster, so the chain is followed only before entries 2, 4, 6
  // and so on. Index 0 is left out because CardCursorStart has already set its cluster.
  if (cursor->index > 0 && cursor->index % 2 == 0) {
    uint32_t next;
    const int rc = CardChainNext(card, cursor->cluster, &next);
    if (rc <= 0) {
      // The chain is shorter than the folder's count says: its entries end here.
      cursor->ended = true;
      return rc;
    }
    cursor->cluster = next;
    cursor->loaded = false;
  }
  const CardEntryPlace place{cursor->cluster, static_cast<uint8_t>(cursor->index % 2)};
  // Both entries of a cluster come in one read.
  if (!cursor->loaded) {
    const int rc = CardClusterValid(card, place.cluster)
                       ? CardReadClusters(card, card->sb.allocOffset + place.cluster, 1, cursor->data)
                       : -IO_EIO;
    if (rc < 0) {
      cursor->ended = true;
      return rc;
    }
    cursor->loaded = true;
  }
  ParseCardDirEntry(cursor->data + place.page * kCardEntryLen, &ref->entry);
  ref->place = place;
  ref->index = cursor->index;
  ref->isRoot = false;
  ref->folder = folder;
  ++cursor->index;
  return 1;
}

bool CardNameValid(const char* name) {
  const size_t length = std::strlen(name);
  if (length == 0 || length > kCardNameLen) return false;
  if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0) return false;
  return std::strchr(name, '/') == nullptr;
}

// Keeps a stack of entered folders: a name pushes a level and ".." pops one without reading the
// card. For "/a/b/../c", a becomes level 1, b level 2, ".." returns to level 1, and c is searched
// in a.
int CardLookup(CardImage* card, const char* path, CardLookupResult* result) {
  std::memset(result, 0, sizeof *result);
  // The folders entered so far, each with its own entry, so that "." and ".." work.
  constexpr int kMaxDepth = 64;
  struct Level {
    CardFolder folder;
    CardEntryRef ref;
  };
  // Level 0 is the root, so at most 63 folders below it can be open at once; a deeper one gives
  // -IO_ENOENT.
  Level levels[kMaxDepth];
  int depth = 0;
  int rc = CardRootFolder(card, &levels[0].folder);
  if (rc < 0) return rc;
  CardEntryRef& root = levels[0].ref;
  root.isRoot = true;
  root.place = levels[0].folder.countPlace;
  root.folder = levels[0].folder;
  rc = CardReadEntry(card, root.place, &root.entry);
  if (rc < 0) return rc;
  const char* p = path;
  while (*p == '/') ++p;
  while (true) {
    const char* end = std::strchr(p, '/');
    const size_t length = end ? static_cast<size_t>(end - p) : std::strlen(p);
    const char* rest = end ? end : p + length;
    while (*rest == '/') ++rest;
    // Slashes after the component are already skipped, so "a/" and "a" both have a as their last
    // component.
    const bool last = *rest == '\0';
    // Must precede the copy below, because `name` has room for only kCardNameLen bytes and the
    // terminator.
    if (length > kCardNameLen) return last ? -IO_ENAMETOOLONG : -IO_ENOENT;
    char name[kCardNameLen + 1];
    std::memcpy(name, p, length);
    name[length] = '\0';
    // An empty component arises only from an empty path or one made of slashes alone, and stands
    // for the root.
    const bool dot = length == 0 || std::strcmp(name, ".") == 0;
    if (std::strcmp(name, "..") == 0 && depth > 0) --depth;
    if (dot || std::strcmp(name, "..") == 0) {
      if (!last) {
        p = rest;
        continue;
      }
      // The folder reached is the result itself.
      result->ref = levels[depth].ref;
      // The root counts as its own parent.
      result->parent = levels[depth > 0 ? depth - 1 : 0].folder;
      std::memcpy(result->name, name, length + 1);
      return 1;
    }
    const CardFolder& folder = levels[depth].folder;
    // Search the folder: the first live entry of that name, else the first deleted one.
    CardFolderCursor cursor;
    CardCursorStart(folder, &cursor);
    CardEntryRef ref;
    bool found = false;
    bool foundLive = false;
    // A deleted match is kept but the search goes on, since a live entry of the same name may
    // follow.
    while ((rc = CardCursorNext(card, &cursor, folder, &ref)) > 0) {
      if (std::strcmp(ref.entry.name, name) != 0) continue;
      if (CardEntryLive(ref.entry)) {
        result->ref = ref;
        found = foundLive = true;
        break;
      }
      if (!found) {
        result->ref = ref;
        found = true;
      }
    }
    // A read error is returned only when nothing matched before it; otherwise the deleted match
    // already kept is used.
    if (rc < 0 && !found) return rc;
    if (last) {
      result->parent = folder;
      std::memcpy(result->name, name, length + 1);
      return found ? 1 : 0;
    }
    if (!foundLive || !CardEntryIsFolder(result->ref.entry) || depth + 1 >= kMaxDepth)
      return -IO_ENOENT;
    ++depth;
    levels[depth].ref = result->ref;
    if (CardFolderOfEntry(card, result->ref, &levels[depth].folder) < 0) return -IO_ENOENT;
    p = rest;
  }
}

int CardWriteFolderCount(CardImage* card, const CardFolder& folder, uint32_t count) {
  CardDirEntry holder;
  // The holder is read first so that its other fields go back with the new length.
  int rc = CardReadEntry(card, folder.countPlace, &holder);
  if (rc < 0) return rc;
  holder.length = count;
  return CardWriteEntry(card, folder.countPlace, holder);
}

// Counts 4 and 5 both take two chain steps: entry 4 goes to page 0 of the third cluster, which may
// have to be allocated, and entry 5 to page 1 of that cluster, which must already exist.
int CardAddEntry(CardImage* card, CardFolder* folder, const CardDirEntry& entry,
                 CardEntryRef* ref) {
  const uint32_t index = folder->count;
  // A folder at the cap is refused before anything is written.
  if (CapCount(card, index + 1) != index + 1) return -IO_ENOSPC;
  // The new entry's cluster is the (index / 2)-th of the folder's chain; when the count is
  // even and the chain ends there, a new cluster is linked after the last one.
  uint32_t cluster = folder->firstCluster;
  int rc = 0;
  for (uint32_t step = 0; step < index / 2; ++step) {
    uint32_t next;
    rc = CardChainNext(card, cluster, &next);
    if (rc < 0) return rc;
    if (rc == 0) {
      // Only the very last step may find the chain's end, and only for an even count.
      if (step + 1 != index / 2 || index % 2 != 0) return -IO_EIO;
      const int fresh = CardFindFreeCluster(card);
      if (fresh < 0) return fresh;
      CardFatBeginBatch(card);
      // The new cluster becomes a chain end before the old last cluster points to it. If this step
      // fails the link is skipped; the batch is closed either way, and the earliest error is the
      // one returned.
      rc = CardFatSet(card, static_cast<uint32_t>(fresh), kFatChainEnd);
      if (rc == 0) rc = CardFatSet(card, cluster, kFatAllocatedBit | static_cast<uint32_t>(fresh));
      const int flushed = CardFatEndBatch(card);
      if (rc == 0) rc = flushed;
      if (rc < 0) return rc;
      next = static_cast<uint32_t>(fresh);
    }
    cluster = next;
  }
  const CardEntryPlace place{cluster, static_cast<uint8_t>(index % 2)};
  // The entry is written before the count, so a cursor stops short of it until the count includes
  // it. *folder changes only after both writes succeed.
  rc = CardWriteEntry(card, place, entry);
  if (rc == 0) rc = CardWriteFolderCount(card, *folder, index + 1);
  if (rc < 0) return rc;
  folder->count = index + 1;
  ref->entry = entry;
  ref->place = place;
  ref->index = index;
  ref->isRoot = false;
  ref->folder = *folder;
  return 0;
}
