/*
 * Keeps disk headers in reference-counted buffers, so that callers on the same sector share one
 * copy. A successful get hands the caller a reference that must be released, and changes stay in
 * memory until a flush sends them through the journal. A failed flush drops those changes again.
 * The index lists exactly the valid buffers, so a buffer leaves it before its unit or sector is
 * overwritten.
 */
#include "iop/apadisk/apa_cache.h"

#include <algorithm>
#include <cstring>

#include "iop/apadisk/apa_journal.h"
#include "iop/platform/atad.h"
#include "iop/platform/iop_stdio.h"
#include "main/platform/io_common.h"

namespace {

// Unit in the upper 32 bits, sector in the lower: unit 1, sector 0x40 gives 0x100000040.
uint64_t KeyOf(int unit, uint32_t sector) {
  return (static_cast<uint64_t>(static_cast<uint32_t>(unit)) << 32) | sector;
}

ApaCacheBuffer* Find(ApaCache& cache, int unit, uint32_t sector) {
  const auto found = cache.index.find(KeyOf(unit, sector));
  return found == cache.index.end() ? nullptr : found->second;
}

// The key is built from unit and sector, so this must run before they change. References and
// header contents stay, and a holder can still use its pointer.
void Forget(ApaCache& cache, ApaCacheBuffer& buffer) {
  if (buffer.valid) cache.index.erase(KeyOf(buffer.unit, buffer.sector));
  buffer.valid = false;
}

// A buffer not made yet while the cache has room; else the head of the free list: the
// unreferenced buffer released longest ago. A changed buffer is never reused before it
// is written.
ApaCacheBuffer* TakeFree(ApaCache& cache) {
  if (cache.buffers.size() < cache.capacity) return &cache.buffers.emplace_back();
  ApaCacheBuffer* best = nullptr;
  bool sawDirty = false;
  for (ApaCacheBuffer& buffer : cache.buffers) {
    if (buffer.refs != 0) continue;
    if (buffer.dirty) {
      sawDirty = true;
      continue;
    }
    // A buffer without valid contents wins at once; otherwise the lowest release number does:
    // among 7, 3 and 5, the buffer with 3 is taken.
    if (best == nullptr || !buffer.valid || (best->valid && buffer.released < best->released)) {
      best = &buffer;
      if (!buffer.valid) break;
    }
  }
  if (best == nullptr && sawDirty) iop_printf("apadisk: error: dirty buffer allocated\n");
  if (best == nullptr) iop_printf("apadisk: error: free buffer empty\n");
  return best;
}

ApaCacheBuffer* Claim(ApaCache& cache, ApaCacheBuffer* buffer, int unit, uint32_t sector, bool dirty) {
  Forget(cache, *buffer);
  cache.index[KeyOf(unit, sector)] = buffer;
  buffer->unit = unit;
  buffer->sector = sector;
  buffer->refs = 1;
  buffer->dirty = dirty;
  buffer->valid = true;
  return buffer;
}

// The write result is ignored: the caller reports its own read error whether or not this record
// reaches the disk.
void RecordErrorSector(const ApaDisk& disk, uint32_t sector) {
  uint8_t bytes[kApaSectorSize];
  std::memset(bytes, 0, sizeof bytes);
  ApaPut32(bytes, sector);
  ApaWriteSectors(disk, kApaErrorSector, 1, bytes);
}

}  // namespace

// Destroys the existing buffers, so no pointer to one may still be in use. A count below 1 becomes
// 1, and the marks of failed write-backs stay.
void ApaCacheInit(ApaCache& cache, int count) {
  cache.buffers.clear();
  cache.index.clear();
  cache.capacity = static_cast<size_t>(std::max(count, 1));
  cache.releaseCount = 0;
}

ApaCacheBuffer* ApaCacheGet(ApaCache& cache, const ApaDisk& disk, uint32_t sector, int* error) {
  if (ApaCacheBuffer* hit = Find(cache, disk.unit, sector)) {
    ++hit->refs;
    return hit;
  }
  ApaCacheBuffer* buffer = TakeFree(cache);
  if (buffer == nullptr) {
    *error = -IO_ENOMEM;
    return nullptr;
  }
  uint8_t bytes[kApaHeaderSize];
  // From here to Claim the buffer has no index entry and no reference, so each early return leaves
  // it ready for reuse.
  Forget(cache, *buffer);
  if (static_cast<uint64_t>(sector) + kApaHeaderSectors > disk.totalSectors) {
    *error = -IO_EIO;
    return nullptr;
  }
  const int rc = ApaReadSectors(disk, sector, kApaHeaderSectors, bytes);
  if (rc != 0) {
    RecordErrorSector(disk, sector);
    iop_printf("apadisk: Error: disk err %d on device %ld, sector %ld, type %d\n", rc,
               static_cast<long>(disk.unit), static_cast<long>(sector), ATA_DIR_READ);
    *error = -IO_EIO;
    return nullptr;
  }
  const ApaHeaderCheck check = ApaCheckHeaderBytes(bytes, sector);
  if (check == ApaHeaderCheck::BadIdentification)
    iop_printf("apadisk: Error: invalid partition table or version newer than I know.\n");
  if (check != ApaHeaderCheck::Valid) {
    *error = -IO_EIO;
    return nullptr;
  }
  ApaHeaderFromBytes(bytes, buffer->header);
  return Claim(cache, buffer, disk.unit, sector, false);
}

// An unreferenced buffer already cached for the sector is reused, so a key never has two valid
// buffers. The result starts out dirty, so the next flush writes it without a separate mark.
ApaCacheBuffer* ApaCacheGetNew(ApaCache& cache, const ApaDisk& disk, uint32_t sector, int* error) {
  ApaCacheBuffer* buffer = Find(cache, disk.unit, sector);
  if (buffer != nullptr && buffer->refs != 0) {
    *error = -IO_EIO;  // a header still in use cannot be created again
    return nullptr;
  }
  if (buffer == nullptr) buffer = TakeFree(cache);
  if (buffer == nullptr) {
    *error = -IO_ENOMEM;
    return nullptr;
  }
  ApaClearHeader(buffer->header, sector);
  return Claim(cache, buffer, disk.unit, sector, true);
}

void ApaCacheRelease(ApaCache& cache, ApaCacheBuffer* buffer) {
  if (buffer == nullptr) {
    iop_printf("apadisk: Error: null buffer returned\n");
    return;
  }
  if (buffer->refs <= 0) {
    iop_printf("apadisk: Error: unused cache returned\n");
    return;
  }
  // Only the last release gives a place in the reuse order; valid contents stay, and a later
  // lookup can still hit them.
  if (--buffer->refs == 0) {
    if (buffer->dirty) iop_printf("apadisk: Error: dirty buffer returned\n");
    buffer->released = ++cache.releaseCount;
  }
}

void ApaCacheMarkDirty(ApaCacheBuffer* buffer) { buffer->dirty = true; }

int ApaCacheFlush(ApaCache& cache, const ApaDisk& disk) {
  std::vector<ApaJournalItem> items;
  for (ApaCacheBuffer& buffer : cache.buffers)
    if (buffer.valid && buffer.dirty && buffer.unit == disk.unit)
      items.push_back({buffer.sector, &buffer.header});
  const int rc = ApaJournalWrite(disk, items.data(), static_cast<int>(items.size()));
  if (rc != 0) {
    ApaCacheDiscardChanges(cache, disk.unit);
    cache.failedWriteBackUnits |= 1u << disk.unit;
    return rc;
  }
  for (ApaCacheBuffer& buffer : cache.buffers)
    if (buffer.unit == disk.unit) buffer.dirty = false;
  return 0;
}

// Buffers still held are forgotten too: their holders must still release them, while the next
// lookup reads the sector from the disk again.
void ApaCacheDiscardChanges(ApaCache& cache, int unit) {
  for (ApaCacheBuffer& buffer : cache.buffers) {
    if (buffer.unit == unit && buffer.dirty) {
      buffer.dirty = false;
      Forget(cache, buffer);
    }
  }
}

void ApaCacheInvalidate(ApaCache& cache, int unit) {
  for (ApaCacheBuffer& buffer : cache.buffers)
    if (buffer.unit == unit && buffer.refs == 0) Forget(cache, buffer);
}

// Removes one entry only, so a buffer kept twice stays referenced. Erasing the entry keeps the
// destructor from releasing it again.
void ApaHeld::Drop(ApaCacheBuffer* buffer) {
  auto found = std::find(buffers.begin(), buffers.end(), buffer);
  if (found == buffers.end()) return;
  buffers.erase(found);
  ApaCacheRelease(cache, buffer);
}
