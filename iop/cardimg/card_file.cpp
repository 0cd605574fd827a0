#include "iop/cardimg/card_file.h"

#include <cstring>

#include "iop/cardimg/card_clock.h"
#include "iop/cardimg/ecc.h"
#include "iop/cardimg/fat.h"
#include "main/platform/io_common.h"

namespace {

// The cluster at a chain index, walking on from the cursor when it lies ahead.
int ClusterAt(CardImage* card, CardFile* file, uint32_t index, uint32_t* cluster) {
  if (file->firstCluster == kCardNoCluster) return 0;
  if (index < file->cursorIndex) {
    file->cursorIndex = 0;
    file->cursorCluster = file->firstCluster;
  }
  while (file->cursorIndex < index) {
    uint32_t next;
    const int rc = CardChainNext(card, file->cursorCluster, &next);
    if (rc <= 0) return rc;
    file->cursorCluster = next;
    ++file->cursorIndex;
  }
  *cluster = file->cursorCluster;
  return 1;
}

// The chain's length and last cluster; a chain longer than the card (a loop) or with a
// damaged link is refused.
int LearnChain(CardImage* card, CardFile* file) {
  if (file->chainKnown) return 0;
  if (file->firstCluster == kCardNoCluster) {
    file->chainClusters = 0;
    file->chainKnown = true;
    return 0;
  }
  uint32_t cluster = file->firstCluster;
  uint32_t count = 1;
  while (true) {
    uint32_t next;
    const int rc = CardChainNext(card, cluster, &next);
    if (rc < 0) return rc;
    if (rc == 0) break;
    if (++count > CardDataClusters(card)) return -IO_EIO;  // a loop
    cluster = next;
  }
  file->chainClusters = count;
  file->lastCluster = cluster;
  file->chainKnown = true;
  return 0;
}

// Appends `count` clusters to the file's chain, or none at all.
int GrowChain(CardImage* card, CardFile* file, uint32_t count) {
  const bool hadClusters = file->chainClusters > 0;
  uint32_t last = file->lastCluster;
  uint32_t firstNew = kCardNoCluster;
  int rc = 0;
  CardFatBeginBatch(card);
  for (uint32_t done = 0; done < count; ++done) {
    const int fresh = CardFindFreeCluster(card);
    if (fresh < 0) {
      rc = fresh;
      break;
    }
    const uint32_t c = static_cast<uint32_t>(fresh);
    rc = CardFatSet(card, c, kFatChainEnd);
    if (rc < 0) break;
    if (firstNew == kCardNoCluster) firstNew = c;
    if (done > 0 || hadClusters) rc = CardFatSet(card, last, kFatAllocatedBit | c);
    if (rc < 0) {
      CardFreeCluster(card, c);
      break;
    }
    last = c;
  }
  if (rc < 0 && firstNew != kCardNoCluster) {
    // Undo: free what was taken and end the old chain where it ended before.
    if (hadClusters) CardFatSet(card, file->lastCluster, kFatChainEnd);
    CardFreeChain(card, firstNew);
  }
  const int flushed = CardFatEndBatch(card);
  if (rc == 0) rc = flushed;
  if (rc < 0) return rc;
  if (!hadClusters) file->firstCluster = firstNew;
  file->chainClusters += count;
  file->lastCluster = last;
  return 0;
}

// The file's entry on the card holds its state; another descriptor of the same file may
// have written, truncated or deleted it since this one last looked. A changed entry is
// taken over (the chain learned again, the position kept within the size); an entry no
// longer holding a file refuses the descriptor, whose clusters may belong to others now.
int FollowEntry(CardImage* card, CardFile* file) {
  CardDirEntry now;
  const int rc = CardReadEntry(card, file->entryPlace, &now);
  if (rc < 0) return rc;
  if (!CardEntryLive(now) || !CardEntryIsFile(now) || std::strcmp(now.name, file->entry.name) != 0)
    return -IO_EBADF;
  if (now.cluster == file->entry.cluster && now.length == file->entry.length) return 0;
  file->entry = now;
  file->firstCluster = CardClusterValid(card, now.cluster) ? now.cluster : kCardNoCluster;
  const uint64_t most = uint64_t{CardDataClusters(card)} * kCardClusterLen;
  file->size = file->firstCluster == kCardNoCluster ? 0
               : now.length > most                ? static_cast<uint32_t>(most)
                                                  : now.length;
  if (file->position > file->size) file->position = file->size;
  file->cursorIndex = 0;
  file->cursorCluster = file->firstCluster;
  file->chainKnown = false;
  return 0;
}

int WriteEntryBack(CardImage* card, CardFile* file) {
  file->entry.length = file->size;
  file->entry.cluster = file->firstCluster;
  CardTimeNow(file->entry.modified);
  return CardWriteEntry(card, file->entryPlace, file->entry);
}

// Consecutive clusters from a chain index, at most `limit`: the run's first cluster and
// its length. The file's cursor ends on the run's last cluster.
int ClusterRun(CardImage* card, CardFile* file, uint32_t index, uint32_t limit,
               uint32_t* first) {
  int rc = ClusterAt(card, file, index, first);
  if (rc <= 0) return rc;
  uint32_t run = 1;
  while (run < limit) {
    uint32_t next;
    if (CardChainNext(card, file->cursorCluster, &next) <= 0 || next != file->cursorCluster + 1)
      break;
    file->cursorCluster = next;
    ++file->cursorIndex;
    ++run;
  }
  return static_cast<int>(run);
}

// The next piece of a transfer from the file's position: a run of whole clusters when
// the position starts a cluster and a whole cluster is left, else the part of one
// cluster. 1 with *span set, 0 past the chain's end, negative for a damaged chain.
struct Span {
  uint32_t cluster;   // absolute
  uint32_t clusters;  // whole clusters in the run; 0 for part of one cluster
  uint32_t offset;
  uint32_t bytes;
};

int NextSpan(CardImage* card, CardFile* file, uint32_t left, Span* span) {
  const uint32_t index = file->position / kCardClusterLen;
  span->offset = file->position % kCardClusterLen;
  uint32_t relative;
  int rc;
  if (span->offset == 0 && left >= kCardClusterLen) {
    const uint32_t whole = left / kCardClusterLen;
    rc = ClusterRun(card, file, index, whole < kCardRunClusters ? whole : kCardRunClusters, &relative);
    span->clusters = rc > 0 ? static_cast<uint32_t>(rc) : 0;
    span->bytes = span->clusters * kCardClusterLen;
  } else {
    rc = ClusterAt(card, file, index, &relative);
    span->clusters = 0;
    span->bytes = kCardClusterLen - span->offset < left ? kCardClusterLen - span->offset : left;
  }
  if (rc <= 0) return rc;
  span->cluster = card->sb.allocOffset + relative;
  return 1;
}

}  // namespace

int CardFreeChain(CardImage* card, uint32_t first) {
  if (!CardClusterValid(card, first)) return 0;
  CardFatBeginBatch(card);
  uint32_t cluster = first;
  int rc = 0;
  // Each freed word ends the walk should the chain come back to it, so a loop ends too.
  while (true) {
    uint32_t next;
    const int step = CardChainNext(card, cluster, &next);
    uint32_t word;
    if (step < 0 && (CardFatGet(card, cluster, &word) < 0 || FatIsFree(word))) break;
    rc = CardFreeCluster(card, cluster);
    if (rc < 0 || step <= 0) break;
    cluster = next;
  }
  const int flushed = CardFatEndBatch(card);
  return rc < 0 ? rc : flushed;
}

int CardOpenFile(CardImage* card, const char* path, int flags, CardFile* file) {
  CardLookupResult found;
  int rc = CardLookup(card, path, &found);
  if (rc < 0) return rc;
  std::memset(file, 0, sizeof *file);
  const bool create = (flags & FIO_O_CREAT) != 0;
  uint8_t now[8];
  if (rc == 0 || !CardEntryLive(found.ref.entry)) {
    if (!create) return -IO_ENOENT;
    if (!CardNameValid(found.name)) return -IO_EINVAL;
    CardTimeNow(now);
    const CardDirEntry fresh = MakeCardDirEntry(kCardModeNewFile, 0, kCardNoCluster, found.name, now);
    if (rc == 0) {
      rc = CardAddEntry(card, &found.parent, fresh, &found.ref);
    } else {
      // A deleted entry of this name becomes the new file; its former clusters may
      // belong to other files by now and are left alone.
      found.ref.entry = fresh;
      rc = CardWriteEntry(card, found.ref.place, fresh);
    }
    if (rc < 0) return rc;
  } else {
    if (found.ref.isRoot || CardEntryIsFolder(found.ref.entry)) return -IO_EISDIR;
    if (!CardEntryIsFile(found.ref.entry)) return -IO_EINVAL;
    if (flags & FIO_O_TRUNC) {
      rc = CardFreeChain(card, found.ref.entry.cluster);
      if (rc < 0) return rc;
      CardTimeNow(now);
      CardDirEntry emptied = found.ref.entry;
      emptied.mode = kCardModeNewFile;
      emptied.length = 0;
      emptied.cluster = kCardNoCluster;
      std::memcpy(emptied.created, now, 8);
      std::memcpy(emptied.modified, now, 8);
      rc = CardWriteEntry(card, found.ref.place, emptied);
      if (rc < 0) return rc;
      found.ref.entry = emptied;
    }
  }
  file->entryPlace = found.ref.place;
  file->entry = found.ref.entry;
  file->flags = flags;
  file->firstCluster = CardClusterValid(card, found.ref.entry.cluster) ? found.ref.entry.cluster
                                                                       : kCardNoCluster;
  // No file outgrows the card's data clusters, whatever its entry says.
  const uint64_t most = uint64_t{CardDataClusters(card)} * kCardClusterLen;
  file->size = file->firstCluster == kCardNoCluster ? 0
               : found.ref.entry.length > most    ? static_cast<uint32_t>(most)
                                                  : found.ref.entry.length;
  file->cursorCluster = file->firstCluster;
  return 0;
}

int CardReadFile(CardImage* card, CardFile* file, uint8_t* buffer, uint32_t length) {
  if (!(file->flags & FIO_O_RDONLY)) return -IO_EBADF;
  const int followed = FollowEntry(card, file);
  if (followed < 0) return followed;
  if (file->position >= file->size) return 0;
  // Only a sound chain long enough for the recorded size is read: a chain that loops or
  // ends early would hand out repeated or missing bytes as the file's contents.
  const int learned = LearnChain(card, file);
  if (learned < 0) return learned;
  if (uint64_t{file->chainClusters} * kCardClusterLen < file->size) return -IO_EIO;
  if (length > file->size - file->position) length = file->size - file->position;
  uint32_t done = 0;
  while (done < length) {
    Span span;
    int rc = NextSpan(card, file, length - done, &span);
    if (rc <= 0) break;  // the chain ends before the size says
    rc = span.clusters > 0 ? CardReadClusters(card, span.cluster, span.clusters, buffer + done)
                           : CardReadInCluster(card, span.cluster, span.offset, buffer + done, span.bytes);
    if (rc < 0) return done > 0 ? static_cast<int>(done) : rc;
    done += span.bytes;
    file->position += span.bytes;
  }
  return static_cast<int>(done);
}

int CardWriteFile(CardImage* card, CardFile* file, const uint8_t* buffer, uint32_t length) {
  if (!(file->flags & FIO_O_WRONLY)) return -IO_EBADF;
  const int followed = FollowEntry(card, file);
  if (followed < 0) return followed;
  if (file->flags & FIO_O_APPEND) file->position = file->size;
  if (length == 0) return 0;
  const uint64_t end = uint64_t{file->position} + length;
  const uint64_t limit = uint64_t{CardDataClusters(card)} * kCardClusterLen;
  if (end > limit || end > 0x7FFFFFFF) return -IO_ENOSPC;
  int rc = LearnChain(card, file);
  if (rc < 0) return rc;
  const uint32_t needed = static_cast<uint32_t>((end + kCardClusterLen - 1) / kCardClusterLen);
  if (needed > file->chainClusters) {
    rc = GrowChain(card, file, needed - file->chainClusters);
    if (rc < 0) return rc;
    if (file->cursorCluster == kCardNoCluster) {
      file->cursorIndex = 0;
      file->cursorCluster = file->firstCluster;
    }
  }
  uint32_t done = 0;
  uint8_t cluster[kCardClusterLen];
  while (done < length) {
    Span span;
    rc = NextSpan(card, file, length - done, &span);
    if (rc <= 0) return rc < 0 ? rc : -IO_EIO;
    if (span.clusters > 0) {
      rc = CardWriteClusters(card, span.cluster, span.clusters, buffer + done);
    } else {
      // Part of a cluster: read it, change the bytes, write the pages touched.
      rc = CardReadClusters(card, span.cluster, 1, cluster);
      if (rc == 0) {
        std::memcpy(cluster + span.offset, buffer + done, span.bytes);
        const uint32_t lastPage = (span.offset + span.bytes - 1) / kCardPageLen;
        for (uint32_t page = span.offset / kCardPageLen; page <= lastPage && rc == 0; ++page)
          rc = CardWritePage(card, span.cluster * 2 + page, cluster + page * kCardPageLen);
      }
    }
    if (rc < 0) return rc;
    done += span.bytes;
    file->position += span.bytes;
  }
  if (file->position > file->size) file->size = file->position;
  rc = WriteEntryBack(card, file);
  return rc < 0 ? rc : static_cast<int>(length);
}

int CardSeekFile(CardFile* file, int64_t offset, int whence) {
  int64_t base;
  switch (whence) {
    case FIO_SEEK_SET: base = 0; break;
    case FIO_SEEK_CUR: base = file->position; break;
    case FIO_SEEK_END: base = file->size; break;
    default: return -IO_EINVAL;
  }
  const int64_t target = base + offset;
  if (target < 0 || target > file->size) return -IO_EINVAL;
  file->position = static_cast<uint32_t>(target);
  return static_cast<int>(target);
}
