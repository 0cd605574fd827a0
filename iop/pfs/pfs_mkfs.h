// Making a fresh file system on a partition set, laid out as the platform's own mkfs
// lays it out, and formatting the bitmap of a sub-partition the volume gains later.
#pragma once

#include <cstdint>

#include "iop/pfs/pfs_volume.h"

// Writes a fresh volume: the superblock is first invalidated, then the log header, the
// root directory, the root inode, every bitmap, the backup superblock and last the
// superblock, so that a volume cut short by a power loss does not mount as a mixture.
// -22 for a bad zone size or a main partition too small to hold it.
int PfsMakeFileSystem(const PfsBlockDevice& device, uint32_t zoneSize, const uint8_t stamp[8]);
// Writes the bitmap of one part as mkfs does: its first zones marked used.
int PfsWriteFreshBitmap(const PfsBlockDevice& device, uint32_t part, uint32_t zoneSize);
