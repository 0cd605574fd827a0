/*
 * Builds an empty volume straight on the block device, without the cache or the journal.
 * PfsMakeFileSystem checks the sizes of the whole partition set before its first write, then fills
 * one block buffer in turn for the log header, the root's entries and the root inode.
 * PfsWriteFreshBitmap then marks the zones these occupy, and the superblock goes out last. The
 * first failed write ends the run with its error code.
 */
#include "iop/pfs/pfs_mkfs.h"

#include <cstring>
#include <vector>

#include "iop/pfs/pfs_dir.h"
#include "iop/pfs/pfs_node.h"
#include "main/platform/io_common.h"

namespace {

int Write(const PfsBlockDevice& device, uint32_t part, uint32_t sector, uint32_t count, const void* data) {
  // The 64-bit sum keeps a large sector number from wrapping around and passing the check.
  if (static_cast<uint64_t>(sector) + count > device.partSectors[part]) return -IO_EINVAL;
  return device.transfer(device.context, part, sector, count, const_cast<void*>(data), true) == 0 ? 0 : -IO_EIO;
}

}  // namespace

int PfsWriteFreshBitmap(const PfsBlockDevice& device, uint32_t part, uint32_t zoneSize) {
  const PfsGeometry geometry = part == 0 ? PfsMainGeometry(device.partSectors[0], zoneSize)
                                         : PfsSubGeometry(device.partSectors[part], zoneSize);
  const uint32_t chunkSectors =
      (geometry.zones + kPfsZonesPerChunk - 1) / kPfsZonesPerChunk * kPfsBlockSectors;
  // geometry.bitmapSectors is the size rule's figure alone, so the whole-chunk minimum is applied
  // again here; without it the end of the last chunk would keep old data.
  const uint32_t sectors = geometry.bitmapSectors > chunkSectors ? geometry.bitmapSectors : chunkSectors;
  std::vector<uint8_t> bitmap(static_cast<size_t>(sectors) * kPfsSectorSize, 0);
  // The lowest zone is bit 0 of its byte: 532 used zones make 66 bytes of 0xFF, then 0x0F.
  for (uint32_t zone = 0; zone < geometry.firstFree; ++zone) bitmap[zone / 8] |= static_cast<uint8_t>(1u << (zone % 8));
  // One sector at a time, as the platform's mkfs writes it.
  for (uint32_t s = 0; s < sectors; ++s) {
    const int rc = Write(device, part, geometry.bitmapSector + s, 1, bitmap.data() + s * kPfsSectorSize);
    if (rc != 0) return rc;
  }
  return 0;
}

int PfsMakeFileSystem(const PfsBlockDevice& device, uint32_t zoneSize, const uint8_t stamp[8]) {
  if (!PfsZoneSizeValid(zoneSize) || device.parts == 0 || device.parts > kPfsMaxParts) return -IO_EINVAL;
  const uint32_t spz = zoneSize / kPfsSectorSize;
  const PfsGeometry main = PfsMainGeometry(device.partSectors[0], zoneSize);
  // At least one zone must stay free. A 4 MB main partition with 8 KiB zones has 512 zones but
  // needs 535, so it is refused.
  if (main.zones <= main.firstFree) return -IO_EINVAL;
  for (uint32_t part = 1; part < device.parts; ++part)
    if (PfsSubGeometry(device.partSectors[part], zoneSize).zones <= PfsSubGeometry(device.partSectors[part], zoneSize).firstFree)
      return -IO_EINVAL;

  uint8_t sector[kPfsSectorSize] = {};
  int rc = Write(device, 0, kPfsSuperSector, 1, sector);
  if (rc != 0) return rc;

  uint8_t block[kPfsBlockSize];
  // Only the header block is written: with a count of 0, a replay reads none of the copies behind
  // it.
  PfsEmptyLogHeader(block);
  if ((rc = Write(device, 0, main.logZone * spz, kPfsBlockSectors, block)) != 0) return rc;

  const PfsExtent root{main.rootZone, 0, 1};
  std::memset(block, 0, sizeof block);
  // The root is its own parent, so "." and ".." both name its inode.
  PfsInitDirChunk(block, root, root);
  if ((rc = Write(device, 0, (main.rootZone + 1) * spz, kPfsBlockSectors, block)) != 0) return rc;

  PfsInitInode(block, root, kPfsModeDir | 0x1FF, kPfsAttrClosed | kPfsAttrDir, 0, stamp);
  // Slot 0 names the inode's own zone and slot 1 the entry chunk, hence the two counts of 2 below.
  PfsPutExtent(block + kPfsSlotTable + 8, {main.rootZone + 1, 0, 1});
  PfsPut64(block + kPfsOffSize, kPfsChunkSize);
  block[kPfsOffZonesUsed] = 2;
  block[kPfsOffSlotsUsed] = 2;
  // Sealed only now, since the slot, size and counts set above are part of the sum.
  PfsSealDescriptor(block);
  if ((rc = Write(device, 0, main.rootZone * spz, kPfsBlockSectors, block)) != 0) return rc;

  for (uint32_t part = 0; part < device.parts; ++part)
    if ((rc = PfsWriteFreshBitmap(device, part, zoneSize)) != 0) return rc;

  PfsSuperblock super;
  super.magic = kPfsMagic;
  super.version = kPfsVersion;
  super.writerVersion = kPfsWriterVersion;
  super.zoneSize = zoneSize;
  super.numSubs = device.parts - 1;
  super.log = {main.logZone, 0, static_cast<uint16_t>(main.logZones)};
  super.root = root;
  PfsSuperblockToBytes(super, sector);
  if ((rc = Write(device, 0, kPfsSuperSector + 1, 1, sector)) != 0) return rc;
  return Write(device, 0, kPfsSuperSector, 1, sector);
}
