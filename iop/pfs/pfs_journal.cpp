// The journal in the log area of the main partition. A transaction writes the copies
// of the changed metadata blocks into the log, then the header naming them, then the
// blocks in place, then an empty header; file data is written before all of it. A
// power cut at any write leaves either no valid header with entries (the old metadata
// stands) or a complete one (the next mount replays it).
#include <algorithm>
#include <cstring>
#include <vector>

#include "iop/apadisk/apa_header.h"
#include "iop/pfs/pfs_volume.h"
#include "main/platform/io_common.h"

namespace {

constexpr size_t kCacheLimit = 4096;  // clean blocks are dropped past this many

uint32_t LogSector(const PfsVolume& volume) { return PfsZoneSector(volume, volume.super.log.zone); }
uint32_t LogSectors(const PfsVolume& volume) { return volume.super.log.count * volume.spz; }

uint32_t EntriesPerTransaction(const PfsVolume& volume) {
  const uint32_t sectors = LogSectors(volume);
  const uint32_t room = sectors > kPfsBlockSectors ? (sectors - kPfsBlockSectors) / kPfsBlockSectors : 0;
  return room < kPfsLogMaxEntries ? room : kPfsLogMaxEntries;
}

struct Pending {
  uint32_t part;
  uint32_t sector;
  PfsBlock* block;
};

// Entries that fit the header's first sector with the magic, count and checksum.
constexpr size_t kEntriesInFirstSector = (kPfsSectorSize - 8) / 8;

// The header goes second half first: until its first sector (magic, count, checksum)
// is written, the old empty header stays in force. The second half is left as it is
// when it already holds the zeros this header has there.
int WriteHeader(PfsVolume& volume, uint8_t* header, size_t count) {
  int rc = 0;
  if (!(volume.logTailZero && count <= kEntriesInFirstSector)) {
    volume.logTailZero = false;
    rc = PfsTransfer(volume, 0, LogSector(volume) + 1, 1, header + kPfsSectorSize, true);
  }
  if (rc == 0) rc = PfsTransfer(volume, 0, LogSector(volume), 1, header, true);
  return rc;
}

// The empty header, both sectors.
int WriteEmptyHeader(PfsVolume& volume, uint8_t* header) {
  PfsEmptyLogHeader(header);
  const int rc = PfsTransfer(volume, 0, LogSector(volume), kPfsBlockSectors, header, true);
  volume.logTailZero = rc == 0;
  return rc;
}

// Blocks that follow each other on the disk go in one transfer (the items are in disk
// order).
int WriteInPlace(PfsVolume& volume, const Pending* items, size_t count) {
  std::vector<uint8_t> run;
  for (size_t i = 0; i < count;) {
    size_t end = i + 1;
    while (end < count && items[end].part == items[i].part &&
           items[end].sector == items[i].sector + kPfsBlockSectors * (end - i))
      ++end;
    int rc;
    if (end - i == 1) {
      rc = PfsTransfer(volume, items[i].part, items[i].sector, kPfsBlockSectors, items[i].block->bytes, true);
    } else {
      run.resize((end - i) * kPfsBlockSize);
      for (size_t k = i; k < end; ++k) std::memcpy(run.data() + (k - i) * kPfsBlockSize, items[k].block->bytes, kPfsBlockSize);
      rc = PfsTransfer(volume, items[i].part, items[i].sector, static_cast<uint32_t>((end - i) * kPfsBlockSectors),
                       run.data(), true);
    }
    if (rc != 0) return rc;
    i = end;
  }
  return 0;
}

int CommitBatch(PfsVolume& volume, const Pending* items, size_t count) {
  if (EntriesPerTransaction(volume) == 0) return WriteInPlace(volume, items, count);
  std::vector<uint8_t> copies(count * kPfsBlockSize);
  uint8_t header[kPfsBlockSize] = {};
  for (size_t i = 0; i < count; ++i) {
    std::memcpy(copies.data() + i * kPfsBlockSize, items[i].block->bytes, kPfsBlockSize);
    uint8_t* entry = header + 8 + 8 * i;
    ApaPut32(entry, items[i].sector);
    ApaPut16(entry + 4, static_cast<uint16_t>(items[i].part));
    ApaPut16(entry + 6, static_cast<uint16_t>(kPfsBlockSectors + kPfsBlockSectors * i));
  }
  ApaPut32(header, kPfsLogMagic);
  ApaPut16(header + 4, static_cast<uint16_t>(count));
  ApaPut16(header + 6, PfsLogChecksum(header));
  int rc = PfsTransfer(volume, 0, LogSector(volume) + kPfsBlockSectors,
                       static_cast<uint32_t>(count * kPfsBlockSectors), copies.data(), true);
  if (rc == 0) rc = WriteHeader(volume, header, count);
  if (rc == 0) rc = WriteInPlace(volume, items, count);
  if (rc != 0) return rc;
  return WriteEmptyHeader(volume, header);
}

void TrimCache(PfsVolume& volume) {
  if (volume.blocks.size() <= kCacheLimit) return;
  for (auto it = volume.blocks.begin(); it != volume.blocks.end();) {
    if (!it->second->dirty && !it->second->pinned)
      it = volume.blocks.erase(it);
    else
      ++it;
  }
}

}  // namespace

void PfsEmptyLogHeader(uint8_t* header) {
  std::memset(header, 0, kPfsBlockSize);
  ApaPut32(header, kPfsLogMagic);
}

int PfsCommit(PfsVolume& volume) {
  if (volume.dirtyBlocks == 0) {
    TrimCache(volume);
    return 0;
  }
  if (volume.failed) return -IO_EIO;
  // In disk order, so that neighbouring blocks go in one transfer.
  std::sort(volume.dirty.begin(), volume.dirty.end(), [](const PfsBlock* a, const PfsBlock* b) { return a->key < b->key; });
  std::vector<Pending> pending;
  for (PfsBlock* block : volume.dirty) {
    if (block->descriptor) {
      PfsSealDescriptor(block->bytes);
      block->verified = true;
    }
    pending.push_back({static_cast<uint32_t>(block->key >> 32), static_cast<uint32_t>(block->key), block});
  }
  const size_t perBatch = EntriesPerTransaction(volume) > 0 ? EntriesPerTransaction(volume) : pending.size();
  for (size_t at = 0; at < pending.size(); at += perBatch) {
    const size_t count = pending.size() - at < perBatch ? pending.size() - at : perBatch;
    const int rc = CommitBatch(volume, pending.data() + at, count);
    if (rc != 0) return rc;
  }
  for (Pending& item : pending) item.block->dirty = false;
  volume.dirtyBlocks = 0;
  volume.dirty.clear();
  ++volume.commits;
  TrimCache(volume);
  return 0;
}

void PfsDiscard(PfsVolume& volume) {
  for (const PfsBlock* block : volume.dirty) volume.blocks.erase(block->key);
  volume.dirty.clear();
  volume.dirtyBlocks = 0;
  PfsForgetFolders(volume);  // they may describe chunks that were just dropped
  if (!volume.failed) PfsLoadBitmaps(volume);
}

int PfsReplayJournal(PfsVolume& volume) {
  if (LogSectors(volume) < kPfsBlockSectors) return 0;
  uint8_t header[kPfsBlockSize];
  int rc = PfsTransfer(volume, 0, LogSector(volume), kPfsBlockSectors, header, false);
  if (rc != 0) return rc;
  const uint32_t count = ApaGet16(header + 4);
  const bool valid = ApaGet32(header) == kPfsLogMagic && ApaGet16(header + 6) == PfsLogChecksum(header) &&
                     count <= kPfsLogMaxEntries;
  if (valid) {
    for (uint32_t i = 0; i < count; ++i) {
      const uint8_t* entry = header + 8 + 8 * i;
      const uint32_t sector = ApaGet32(entry);
      const uint32_t part = ApaGet16(entry + 4);
      const uint32_t copy = ApaGet16(entry + 6);
      // Entries that point outside the volume or the log are skipped, not followed.
      if (part >= volume.parts || (part == 0 && sector < kPfsSuperSector + volume.spz) ||
          static_cast<uint64_t>(sector) + kPfsBlockSectors > volume.device.partSectors[part] ||
          copy < kPfsBlockSectors || copy + kPfsBlockSectors > LogSectors(volume))
        continue;
      uint8_t block[kPfsBlockSize];
      rc = PfsTransfer(volume, 0, LogSector(volume) + copy, kPfsBlockSectors, block, false);
      if (rc != 0) return rc;
      if (volume.readOnly) {
        PfsBlock* cached = PfsFreshBlock(volume, part, sector);
        std::memcpy(cached->bytes, block, kPfsBlockSize);
        cached->pinned = true;
      } else if ((rc = PfsTransfer(volume, part, sector, kPfsBlockSectors, block, true)) != 0) {
        return rc;
      }
    }
  }
  if (volume.readOnly) return 0;
  return WriteEmptyHeader(volume, header);
}
