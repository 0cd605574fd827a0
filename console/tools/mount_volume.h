// What a mount serves: a card image on vmc0: or a partition's file system on pfs0:,
// reached through the I/O manager like every other program of the system, and the few
// ways in which the two devices differ.
#pragma once

#include <cstdint>
#include <string>

#include "main/platform/io_common.h"

enum class MountKind { kCard, kPartition };

struct MountedVolume {
  MountKind kind = MountKind::kCard;
  std::string device;         // "vmc0:" or "pfs0:"
  bool readOnly = false;
  uint64_t totalBytes = 0;    // what the device can hold (a card's data clusters)
  int lockFd = -1;            // holds the image's lock for as long as it is mounted
};

// The device path of a path inside the mount ("/a/b" → "vmc0:/a/b").
std::string VolumePath(const MountedVolume& volume, const char* path);
bool VolumeIsFolder(const MountedVolume& volume, const iox_stat_t& stat);
// 0 when the device can hold an entry called `name`, else the errno to refuse it with
// (-ENAMETOOLONG for a name too long, -EINVAL for characters a card cannot show).
int VolumeNameRefusal(const MountedVolume& volume, const char* name);
// Whether an entry can move to another folder by a rename (a card renames only in place).
bool VolumeMovesAcrossFolders(const MountedVolume& volume);
// Space as the device counts it, in its allocation units (card clusters, zones).
struct VolumeSpace {
  uint32_t blockBytes;
  uint64_t totalBlocks;
  uint64_t freeBlocks;
};
int VolumeSpaceOf(const MountedVolume& volume, VolumeSpace* space);  // 0 or a negative code
// Moves a descriptor's position (the card device has only 32-bit positions).
int64_t VolumeSeek(const MountedVolume& volume, int fd, int64_t offset);
// Brings every change made so far onto the host disk: 0 or a negative console code.
int VolumeWriteBack(const MountedVolume& volume);
