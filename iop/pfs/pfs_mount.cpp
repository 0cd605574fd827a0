// Mounting a volume: the superblock checks, the journal, growth into new
// sub-partitions, the bitmaps and the root.
#include "iop/pfs/pfs_mkfs.h"
#include "iop/pfs/pfs_node.h"
#include "iop/pfs/pfs_volume.h"
#include "iop/platform/iop_stdio.h"
#include "main/platform/io_common.h"

namespace {

int Refuse(const char* why) {
  iop_printf("pfs: %s\n", why);
  return -IO_EIO;
}

// Sub-partitions the partition gained since the volume was made get their bitmaps;
// then the superblock counts them, main copy first.
int Expand(PfsVolume& volume) {
  // Parts 0 to numSubs already have bitmaps, because numSubs leaves out the main part. With
  // numSubs 1 and device.parts 4, parts 2 and 3 get one, and numSubs becomes 3.
  for (uint32_t part = volume.super.numSubs + 1; part < volume.device.parts; ++part) {
    const int rc = PfsWriteFreshBitmap(volume.device, part, volume.super.zoneSize);
    if (rc != 0) return rc;
  }
  // The counts change only once every new bitmap is written, so a failure in the loop leaves the
  // superblock describing the old size.
  volume.super.numSubs = volume.device.parts - 1;
  volume.parts = volume.device.parts;
  uint8_t sector[kPfsSectorSize];
  PfsSuperblockToBytes(volume.super, sector);
  int rc = PfsTransfer(volume, 0, kPfsSuperSector, 1, sector, true);
  if (rc == 0) rc = PfsTransfer(volume, 0, kPfsSuperSector + 1, 1, sector, true);
  return rc;
}

}  // namespace

int PfsMount(const PfsBlockDevice& device, bool readOnly, PfsVolume* volume, int flags) {
  volume->device = device;
  volume->readOnly = readOnly;
  if (device.parts == 0 || device.parts > kPfsMaxParts || device.partSectors[0] < kPfsSuperSector + 2)
    return Refuse("partition too small");
  uint8_t sector[kPfsSectorSize];
  // Until the superblock has been read, only the main part is counted.
  volume->parts = 1;
  int rc = PfsTransfer(*volume, 0, kPfsSuperSector, 1, sector, false);
  if (rc != 0) return rc;
  PfsSuperblockFromBytes(sector, &volume->super);
  const PfsSuperblock& super = volume->super;
  if (super.magic != kPfsMagic || super.version > kPfsVersion) return Refuse("Invalid magic/version");
  if (!PfsZoneSizeValid(super.zoneSize)) return Refuse("Invalid zone size");
  if (super.numSubs + 1 > device.parts) return Refuse("Filesystem larger than partition");
  if ((flags & kPfsMountRefuseErrors) && (super.status & kPfsStatusError)) return Refuse("Errors recorded; check first");
  volume->spz = super.zoneSize / kPfsSectorSize;
  volume->parts = super.numSubs + 1;
  PfsSetPartLimits(*volume);
  const uint32_t mainZones = volume->part[0].zones;
  // The superblock sector lies in zone kPfsSuperSector / spz, so the log may begin one zone later
  // at the earliest. The 64-bit sum below keeps a huge log.zone from wrapping past the limit.
  const uint32_t firstZone = kPfsSuperSector / volume->spz + 1;
  if (super.log.sub != 0 || super.log.zone < firstZone ||
      static_cast<uint64_t>(super.log.zone) + super.log.count > mainZones)
    return Refuse("Invalid log");
  if (!PfsExtentInside(*volume, {super.root.zone, super.root.sub, 1})) return Refuse("Invalid root");

  // Replay runs first, on read-only mounts too, so the bitmaps and the root are read with
  // journaled changes in place. Expand follows, because it raises volume.parts before the bitmaps
  // are loaded.
  if ((rc = PfsReplayJournal(*volume)) != 0) return rc;
  if (!readOnly && device.parts > volume->parts && (rc = Expand(*volume)) != 0) return rc;
  if ((rc = PfsLoadBitmaps(*volume)) != 0) return rc;
  // This node is loaded only as a check and is dropped on return; later calls load the root again.
  PfsNode root;
  if ((rc = PfsLoadNode(*volume, super.root.zone, super.root.sub, &root)) != 0) return rc;
  if (!PfsIsDir(root)) return Refuse("Root is not a directory");
  return 0;
}

int PfsSync(PfsVolume& volume) { return PfsCommit(volume); }
