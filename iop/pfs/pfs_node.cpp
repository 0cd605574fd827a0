/*
 * Keeps a PfsNode, the in-memory picture of a file or folder, in step with its inode and
 * continuation descriptors. PfsLoadNode builds it by walking one global sequence of slots through
 * the descriptors; PlaceSlot turns a slot number into a descriptor and a byte offset. PfsGrowNode
 * takes runs of zones and hands them to AppendExtent, which updates the cached blocks, the inode's
 * counters and the PfsNode together. Changes are made in cached blocks and marked dirty, and
 * committing or discarding them is left to the caller. After an error a PfsNode may be half
 * changed, so it has to be loaded again.
 */
#include "iop/pfs/pfs_node.h"

#include <cstring>
#include <set>
#include <utility>

#include "iop/apadisk/apa_header.h"
#include "main/platform/io_common.h"

namespace {

// The first slot of each descriptor's table names the descriptor itself, so these global numbers
// carry no data: 0 for the inode, then 114, 237, 360 and so on in steps of 123.
bool IsDescriptorSlot(uint32_t slot) {
  return slot == 0 || (slot >= kPfsInodeSlots && (slot - kPfsInodeSlots) % kPfsContinuationSlots == 0);
}

// Which descriptor holds a global slot, and the slot's byte offset in it.
void PlaceSlot(uint32_t slot, uint32_t* descriptor, uint32_t* offset) {
  // Slot 113 is the inode's last, at 0x28 + 904 = 0x3B0, right below the mode field. Slot 115
  // gives past = 1, so descriptor 1 at offset 0x30; slot 237 gives past = 123, so descriptor 2 at
  // offset 0x28.
  if (slot < kPfsInodeSlots) {
    *descriptor = 0;
    *offset = kPfsSlotTable + 8 * slot;
    return;
  }
  const uint32_t past = slot - kPfsInodeSlots;
  *descriptor = 1 + past / kPfsContinuationSlots;
  *offset = kPfsSlotTable + 8 * (past % kPfsContinuationSlots);
}

PfsBlock* DescriptorBlock(PfsVolume& volume, const PfsNode& node, uint32_t index, int* error) {
  // A slot number that points past the loaded chain counts as damage, which keeps the index below
  // inside the vector.
  if (index >= node.descriptors.size()) {
    *error = -IO_EIO;
    return nullptr;
  }
  return PfsGetDescriptor(volume, node.descriptors[index], index == 0 ? kPfsSegdMagic : kPfsSegiMagic, error);
}

// Adds to a counter field of the inode.
int AddToInode(PfsVolume& volume, const PfsNode& node, uint32_t offset, uint32_t amount) {
  int error = 0;
  PfsBlock* inode = PfsInodeBlock(volume, node, &error);
  if (inode == nullptr) return error;
  ApaPut32(inode->bytes + offset, ApaGet32(inode->bytes + offset) + amount);
  PfsMarkDirty(volume, inode);
  return 0;
}

int WriteSlot(PfsVolume& volume, const PfsNode& node, uint32_t slot, const PfsExtent& extent) {
  uint32_t index = 0, offset = 0;
  PlaceSlot(slot, &index, &offset);
  int error = 0;
  PfsBlock* block = DescriptorBlock(volume, node, index, &error);
  if (block == nullptr) return error;
  PfsPutExtent(block->bytes + offset, extent);
  PfsMarkDirty(volume, block);
  return 0;
}

// A new continuation descriptor at `zone`, linked after the last one.
int AddContinuation(PfsVolume& volume, PfsNode& node, const PfsExtent& zone) {
  // For the first continuation the previous descriptor is the inode itself, so its next field
  // starts the chain.
  int error = 0;
  PfsBlock* previous = DescriptorBlock(volume, node, static_cast<uint32_t>(node.descriptors.size() - 1), &error);
  if (previous == nullptr) return error;
  PfsPutExtent(previous->bytes + kPfsOffNext, zone);
  PfsMarkDirty(volume, previous);
  PfsBlock* block = PfsFreshBlock(volume, zone.sub, PfsZoneSector(volume, zone.zone));
  ApaPut32(block->bytes + 4, kPfsSegiMagic);
  // Self names the owning inode, while the continuation's own zone goes into its first slot.
  // PfsLoadNode checks both, so a continuation that belongs to another object is refused.
  PfsPutExtent(block->bytes + kPfsOffSelf, node.self);
  // This has to run before the push_back below, while back() is still the previous descriptor.
  PfsPutExtent(block->bytes + kPfsOffLast, node.descriptors.back());
  PfsPutExtent(block->bytes + kPfsSlotTable, zone);
  block->descriptor = true;
  PfsMarkDirty(volume, block);
  node.descriptors.push_back(zone);
  PfsBlock* inode = PfsInodeBlock(volume, node, &error);
  if (inode == nullptr) return error;
  PfsPutExtent(inode->bytes + kPfsOffLast, zone);
  ApaPut32(inode->bytes + kPfsOffDescriptors, static_cast<uint32_t>(node.descriptors.size()));
  ApaPut32(inode->bytes + kPfsOffZonesUsed, ApaGet32(inode->bytes + kPfsOffZonesUsed) + 1);
  // The continuation's own entry uses up a slot, in memory and on disk alike, so the caller's next
  // extent lands one slot further on.
  ApaPut32(inode->bytes + kPfsOffSlotsUsed, ++node.slotsUsed);
  PfsMarkDirty(volume, inode);
  return 0;
}

// Appends a run of zones the caller has taken: it lengthens the last extent when it
// follows on, otherwise it fills the next slot.
int AppendExtent(PfsVolume& volume, PfsNode& node, const PfsExtent& run) {
  if (!node.data.empty()) {
    PfsExtent& last = node.data.back();
    // With a last extent of zones 600 to 603 and a run of 3 from zone 604, the extent becomes 7
    // zones from 600 and no slot is used. The count is 16 bits wide on disk, so a longer sum has
    // to start a new extent.
    if (last.sub == run.sub && last.zone + last.count == run.zone &&
        static_cast<uint32_t>(last.count) + run.count <= kPfsMaxExtentZones) {
      last.count = static_cast<uint16_t>(last.count + run.count);
      const int rc = WriteSlot(volume, node, node.dataSlots.back(), last);
      return rc != 0 ? rc : AddToInode(volume, node, kPfsOffZonesUsed, run.count);
    }
  }
  // With slots 0 to 113 in use, slot 114 is due and belongs to a new continuation. AddContinuation
  // takes it, and the run then goes into slot 115.
  if (IsDescriptorSlot(node.slotsUsed)) {
    PfsExtent zone;
    int rc = PfsAllocate(volume, run.sub, run.zone + run.count, 1, &zone);
    if (rc == 0) rc = AddContinuation(volume, node, zone);
    if (rc != 0) return rc;
  }
  // Read after the continuation step, which may have moved slotsUsed on by one.
  const uint32_t slot = node.slotsUsed;
  int rc = WriteSlot(volume, node, slot, run);
  if (rc != 0) return rc;
  node.data.push_back(run);
  node.dataSlots.push_back(slot);
  ++node.slotsUsed;
  rc = AddToInode(volume, node, kPfsOffSlotsUsed, 1);
  // The inode's zone count covers descriptors as well as data; AddContinuation has already added
  // its own zone.
  return rc != 0 ? rc : AddToInode(volume, node, kPfsOffZonesUsed, run.count);
}

}  // namespace

void PfsNow(uint8_t stamp[8]) { ApaCurrentTime(stamp); }

PfsBlock* PfsInodeBlock(PfsVolume& volume, const PfsNode& node, int* error) {
  return PfsGetDescriptor(volume, node.self, kPfsSegdMagic, error);
}

// On failure the node is left partly filled and must not be used. The walk visits slots in order
// and keeps `current` on the descriptor that holds them.
int PfsLoadNode(PfsVolume& volume, uint32_t zone, uint16_t sub, PfsNode* node) {
  *node = PfsNode{};
  node->self = {zone, sub, 1};
  int error = 0;
  const PfsBlock* inode = PfsGetDescriptor(volume, node->self, kPfsSegdMagic, &error);
  if (inode == nullptr) return error;
  const uint8_t* bytes = inode->bytes;
  // The inode must name the very zone it was read from, with count 1; otherwise the reference led
  // to something else.
  if (!(PfsGetExtent(bytes + kPfsOffSelf) == node->self)) return -IO_EIO;
  node->mode = ApaGet16(bytes + kPfsOffMode);
  node->size = PfsGet64(bytes + kPfsOffSize);
  node->slotsUsed = ApaGet32(bytes + kPfsOffSlotsUsed);
  if (node->slotsUsed == 0) return -IO_EIO;
  node->descriptors.push_back(node->self);
  const uint64_t volumeZones = PfsTotalZones(volume);
  // Starts at 1 for the inode's own zone. The running total may not pass the volume's zones, which
  // bounds the walk when the slot count is damaged.
  uint64_t zones = 1;
  std::set<std::pair<uint16_t, uint32_t>> seen{{sub, zone}};
  const uint8_t* current = bytes;
  for (uint32_t slot = 1; slot < node->slotsUsed; ++slot) {
    uint32_t index = 0, offset = 0;
    PlaceSlot(slot, &index, &offset);
    if (IsDescriptorSlot(slot)) {
      // `current` is still the previous descriptor here, so its next field leads to the one this
      // slot belongs to. A zone seen before means the chain loops.
      const PfsExtent next = PfsGetExtent(current + kPfsOffNext);
      if (!seen.insert({next.sub, next.zone}).second || ++zones > volumeZones) return -IO_EIO;
      const PfsBlock* continuation = PfsGetDescriptor(volume, {next.zone, next.sub, 1}, kPfsSegiMagic, &error);
      if (continuation == nullptr) return error;
      if (!(PfsGetExtent(continuation->bytes + kPfsOffSelf) == node->self) ||
          PfsGetExtent(continuation->bytes + kPfsSlotTable).zone != next.zone)
        return -IO_EIO;
      node->descriptors.push_back({next.zone, next.sub, 1});
      current = continuation->bytes;
      continue;
    }
    const PfsExtent extent = PfsGetExtent(current + offset);
    zones += extent.count;
    if (!PfsExtentInside(volume, extent) || zones > volumeZones) return -IO_EIO;
    node->data.push_back(extent);
    node->dataSlots.push_back(slot);
  }
  const uint64_t capacity = PfsNodeCapacity(volume, *node);
  // The size may be smaller than the zones held, but not larger, so each byte below it can be
  // mapped to a sector.
  if (node->size > capacity) return -IO_EIO;
  if (PfsIsDir(*node) && (node->size % kPfsChunkSize != 0 || node->size < kPfsChunkSize)) return -IO_EIO;
  return 0;
}

uint64_t PfsNodeCapacity(const PfsVolume& volume, const PfsNode& node) {
  uint64_t zones = 0;
  for (const PfsExtent& extent : node.data) zones += extent.count;
  return zones * PfsZoneSize(volume);
}

int PfsGrowNode(PfsVolume& volume, PfsNode& node, uint64_t bytes) {
  uint64_t capacity = PfsNodeCapacity(volume, node);
  while (capacity < bytes) {
    // Rounds up to whole zones: with 8192-byte zones, 8192 bytes held and 10000 asked for, (1808 +
    // 8191) / 8192 gives 1. The cap below keeps the count within an extent's 16 bits, and the loop
    // fetches any rest.
    const uint64_t missing = (bytes - capacity + PfsZoneSize(volume) - 1) / PfsZoneSize(volume);
    const uint32_t wanted = missing > kPfsMaxExtentZones ? kPfsMaxExtentZones : static_cast<uint32_t>(missing);
    PfsExtent run;
    int rc = -IO_ENOSPC;
    // First the free zones right after the last extent, then a run searched from there.
    if (!node.data.empty()) {
      const PfsExtent& last = node.data.back();
      const uint32_t next = last.zone + last.count;
      const uint32_t following = PfsFreeRunAt(volume, last.sub, next, wanted);
      if (following > 0) {
        run = {next, last.sub, static_cast<uint16_t>(following)};
        rc = PfsMarkZones(volume, run, true);
      } else {
        rc = PfsAllocate(volume, last.sub, next, wanted, &run);
      }
    } else {
      // An object without data starts looking right behind its inode, which keeps the two close
      // together.
      rc = PfsAllocate(volume, node.self.sub, node.self.zone + 1, wanted, &run);
    }
    if (rc == 0) rc = AppendExtent(volume, node, run);
    if (rc != 0) return rc;
    // Advances by what was obtained, which may be less than wanted; another round then asks for
    // the remainder.
    capacity += static_cast<uint64_t>(run.count) * PfsZoneSize(volume);
  }
  return 0;
}

int PfsMapOffset(const PfsVolume& volume, const PfsNode& node, uint64_t offset, uint32_t* part, uint32_t* sector,
                 uint32_t* run) {
  // With 8192-byte zones and extents of 2 and 3 zones, offset 20000 leaves 3616 in the second
  // extent: sector 7 of it, with 48 - 7 = 41 sectors to its end. The sector is rounded down, so
  // the caller handles the 32 bytes left over. An offset at or past the capacity gives -IO_EIO.
  const uint64_t zoneSize = PfsZoneSize(volume);
  for (const PfsExtent& extent : node.data) {
    const uint64_t bytes = extent.count * zoneSize;
    if (offset < bytes) {
      const uint32_t inside = static_cast<uint32_t>(offset / kPfsSectorSize);
      *part = extent.sub;
      *sector = PfsZoneSector(volume, extent.zone) + inside;
      *run = extent.count * volume.spz - inside;
      return 0;
    }
    offset -= bytes;
  }
  return -IO_EIO;
}

bool PfsNodeZonesMarked(const PfsVolume& volume, const PfsNode& node) {
  auto marked = [&](const PfsExtent& extent) {
    for (uint32_t z = extent.zone; z < extent.zone + extent.count; ++z)
      if (!PfsZoneUsed(volume, extent.sub, z)) return false;
    return true;
  };
  for (const PfsExtent& extent : node.descriptors)
    if (!marked(extent)) return false;
  for (const PfsExtent& extent : node.data)
    if (!marked(extent)) return false;
  return true;
}

int PfsTruncateNode(PfsVolume& volume, PfsNode& node) {
  for (const PfsExtent& extent : node.data) {
    const int rc = PfsMarkZones(volume, extent, false);
    if (rc != 0) return rc;
  }
  // Starts at 1 because entry 0 is the inode, whose zone stays in use.
  for (size_t i = 1; i < node.descriptors.size(); ++i) {
    const int rc = PfsMarkZones(volume, node.descriptors[i], false);
    if (rc != 0) return rc;
  }
  int error = 0;
  PfsBlock* inode = PfsInodeBlock(volume, node, &error);
  if (inode == nullptr) return error;
  std::memset(inode->bytes + kPfsOffNext, 0, 8);
  PfsPutExtent(inode->bytes + kPfsOffLast, node.self);
  // Slot 0 is spared, since it names the inode itself.
  std::memset(inode->bytes + kPfsSlotTable + 8, 0, 8 * (kPfsInodeSlots - 1));
  PfsPut64(inode->bytes + kPfsOffSize, 0);
  ApaPut32(inode->bytes + kPfsOffZonesUsed, 1);
  ApaPut32(inode->bytes + kPfsOffSlotsUsed, 1);
  ApaPut32(inode->bytes + kPfsOffDescriptors, 1);
  PfsMarkDirty(volume, inode);
  if (PfsIsFile(node)) {
    // A file's attribute block is the second 1 KiB of the inode zone and is emptied along with the
    // data.
    PfsBlock* attributes = PfsFreshBlock(volume, node.self.sub, PfsZoneSector(volume, node.self.zone) + kPfsBlockSectors);
    PfsEmptyAttributes(attributes->bytes);
    PfsMarkDirty(volume, attributes);
  }
  // The node must match the reset inode, or a later PfsGrowNode would extend an extent whose zones
  // are already free.
  node.data.clear();
  node.dataSlots.clear();
  node.descriptors.resize(1);
  node.slotsUsed = 1;
  node.size = 0;
  return 0;
}

int PfsFreeNode(PfsVolume& volume, const PfsNode& node) {
  PfsForgetFolder(volume, node.self);  // a new folder may get this inode zone
  for (const PfsExtent& extent : node.data) {
    const int rc = PfsMarkZones(volume, extent, false);
    if (rc != 0) return rc;
  }
  // The list begins with the inode, so this frees its zone too. The PfsNode itself is left
  // unchanged and is stale from here on.
  for (const PfsExtent& descriptor : node.descriptors) {
    const int rc = PfsMarkZones(volume, descriptor, false);
    if (rc != 0) return rc;
  }
  return 0;
}

void PfsSetStamps(uint8_t* block, const uint8_t stamp[8]) {
  std::memcpy(block + kPfsOffAtime, stamp, 8);
  std::memcpy(block + kPfsOffCtime, stamp, 8);
  std::memcpy(block + kPfsOffMtime, stamp, 8);
}

void PfsInitInode(uint8_t* block, const PfsExtent& self, uint16_t mode, uint16_t attr, uint16_t owner,
                  const uint8_t stamp[8]) {
  // Word 0, which the descriptor checksum leaves out, stays zero here.
  std::memset(block, 0, kPfsBlockSize);
  ApaPut32(block + 4, kPfsSegdMagic);
  PfsPutExtent(block + kPfsOffSelf, self);
  PfsPutExtent(block + kPfsOffLast, self);
  PfsPutExtent(block + kPfsSlotTable, self);
  ApaPut16(block + kPfsOffMode, mode);
  ApaPut16(block + kPfsOffAttr, attr);
  ApaPut16(block + kPfsOffUid, owner);
  ApaPut16(block + kPfsOffGid, owner);
  PfsSetStamps(block, stamp);
  ApaPut32(block + kPfsOffZonesUsed, 1);
  ApaPut32(block + kPfsOffSlotsUsed, 1);
  ApaPut32(block + kPfsOffDescriptors, 1);
  ApaPut32(block + kPfsOffSubCursor, self.sub);
}

void PfsEmptyAttributes(uint8_t* block) {
  std::memset(block, 0, kPfsBlockSize);
  block[3] = 0x04;  // one free record of 1024 bytes: allocated length 0x400
}

PfsBlock* PfsCreateInode(PfsVolume& volume, const PfsExtent& self, uint16_t mode, uint16_t attr,
                         const uint8_t stamp[8]) {
  // The caller must have taken the zone already. The block returned is dirty and can be changed
  // further, as PfsMakeDir does to add the folder's first extent.
  PfsBlock* inode = PfsFreshBlock(volume, self.sub, PfsZoneSector(volume, self.zone));
  PfsInitInode(inode->bytes, self, mode, attr, 0xFFFF, stamp);
  inode->descriptor = true;
  PfsMarkDirty(volume, inode);
  if ((mode & kPfsModeType) == kPfsModeFile) {
    PfsBlock* attributes = PfsFreshBlock(volume, self.sub, PfsZoneSector(volume, self.zone) + kPfsBlockSectors);
    PfsEmptyAttributes(attributes->bytes);
    PfsMarkDirty(volume, attributes);
  }
  return inode;
}
