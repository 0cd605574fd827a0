// Sector transfers and the metadata block cache of a mounted volume.
#include <cstring>

#include "iop/apadisk/apa_header.h"
#include "iop/pfs/pfs_volume.h"
#include "main/platform/io_common.h"

namespace {

// The part fills the high 32 bits and the sector the low 32, so no two pairs share a key.
uint64_t KeyOf(uint32_t part, uint32_t sector) { return (static_cast<uint64_t>(part) << 32) | sector; }

}  // namespace

int PfsTransfer(PfsVolume& volume, uint32_t part, uint32_t sector, uint32_t count, void* buffer, bool write) {
  if (volume.failed) return -IO_EIO;
  if (write && volume.readOnly) return -IO_EROFS;
  // A range outside the part is refused without setting `failed`: one bad zone number does not
  // shut down the volume, while a device error below does.
  if (part >= volume.device.parts ||
      static_cast<uint64_t>(sector) + count > volume.device.partSectors[part])
    return -IO_EIO;
  const int rc = volume.device.transfer(volume.device.context, part, sector, count, buffer, write);
  if (rc != 0) {
    // Set before PfsNoteDamage, which then skips its superblock write instead of calling back into
    // this function. Later transfers are refused at the top.
    volume.failed = true;
    PfsNoteDamage(volume);
    return -IO_EIO;
  }
  return 0;
}

// Blocks are keyed by their first sector, so callers must name the same start for the same block
// or two copies would exist. The map owns the block; `error` is written only on failure.
PfsBlock* PfsGetBlock(PfsVolume& volume, uint32_t part, uint32_t sector, int* error) {
  const uint64_t key = KeyOf(part, sector);
  auto found = volume.blocks.find(key);
  if (found != volume.blocks.end()) return found->second.get();
  auto block = std::make_unique<PfsBlock>();
  const int rc = PfsTransfer(volume, part, sector, kPfsBlockSectors, block->bytes, false);
  if (rc != 0) {
    *error = rc;
    return nullptr;
  }
  PfsBlock* raw = block.get();
  raw->key = key;
  // Stored only after a good read, so a failed one leaves nothing in the cache.
  volume.blocks.emplace(key, std::move(block));
  return raw;
}

// Gives a zeroed block without reading the disk. A block already cached is reused in place with
// its dirty flag kept, so an entry in volume.dirty stays valid and is not added twice. The caller
// still has to mark it dirty.
PfsBlock* PfsFreshBlock(PfsVolume& volume, uint32_t part, uint32_t sector) {
  std::unique_ptr<PfsBlock>& slot = volume.blocks[KeyOf(part, sector)];
  if (!slot) {
    slot = std::make_unique<PfsBlock>();
    slot->key = KeyOf(part, sector);
  }
  std::memset(slot->bytes, 0, sizeof slot->bytes);
  slot->descriptor = false;
  slot->verified = false;
  return slot.get();
}

void PfsMarkDirty(PfsVolume& volume, PfsBlock* block) {
  if (!block->dirty) {
    ++volume.dirtyBlocks;
    volume.dirty.push_back(block);
  }
  block->dirty = true;
}

void PfsSetPartLimits(PfsVolume& volume) {
  volume.part.resize(volume.parts);
  for (uint32_t p = 0; p < volume.parts; ++p) {
    PfsPartState& state = volume.part[p];
    // Sectors left over after the last whole zone are not used.
    state.zones = volume.device.partSectors[p] / volume.spz;
    if (p == 0) {
      const PfsGeometry geometry = PfsMainGeometry(volume.device.partSectors[0], volume.super.zoneSize);
      // The zone that holds the superblock, plus the bitmap zones that follow it.
      const uint32_t bitmapEnd = kPfsSuperSector / volume.spz + 1 + geometry.bitmapZones;
      const uint32_t logEnd = volume.super.log.zone + volume.super.log.count;
      state.firstUsable = logEnd > bitmapEnd ? logEnd : bitmapEnd;
    } else {
      state.firstUsable = PfsSubGeometry(volume.device.partSectors[p], volume.super.zoneSize).firstFree;
    }
  }
}

bool PfsExtentInside(const PfsVolume& volume, const PfsExtent& extent) {
  if (extent.count == 0 || extent.sub >= volume.parts) return false;
  return extent.zone >= volume.part[extent.sub].firstUsable &&
         static_cast<uint64_t>(extent.zone) + extent.count <= volume.part[extent.sub].zones;
}

PfsBlock* PfsGetDescriptor(PfsVolume& volume, const PfsExtent& at, uint32_t magic, int* error) {
  if (!PfsExtentInside(volume, {at.zone, at.sub, 1})) {
    *error = -IO_EIO;
    PfsNoteDamage(volume);
    return nullptr;
  }
  PfsBlock* block = PfsGetBlock(volume, at.sub, PfsZoneSector(volume, at.zone), error);
  if (block == nullptr) return nullptr;
  // A block changed in this operation is sealed only at commit.
  if (!block->dirty && !block->verified) {
    if (!PfsDescriptorValid(block->bytes, magic)) {
      *error = -IO_EIO;
      PfsNoteDamage(volume);
      return nullptr;
    }
    block->verified = true;
  }
  // Also needed for blocks that skipped the check above: a dirty one, or one verified earlier
  // under another magic.
  if (ApaGet32(block->bytes + 4) != magic) {
    *error = -IO_EIO;
    return nullptr;
  }
  block->descriptor = true;
  return block;
}

// Only the main copy carries the status, as the platform's driver keeps it.
void PfsNoteDamage(PfsVolume& volume) {
  if (volume.damageNoted || volume.readOnly) return;
  // Set before the write at the end, because a failing PfsTransfer calls this function again and
  // must find it done.
  volume.damageNoted = true;
  if (volume.device.markDamaged != nullptr) volume.device.markDamaged(volume.device.context);
  if (volume.failed || (volume.super.status & kPfsStatusError)) return;
  volume.super.status |= kPfsStatusError;
  uint8_t sector[kPfsSectorSize];
  PfsSuperblockToBytes(volume.super, sector);
  PfsTransfer(volume, 0, kPfsSuperSector, 1, sector, true);
}
