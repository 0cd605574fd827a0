/*
 * Callers use one set of functions for both devices; each function branches on the volume's kind
 * and goes through iomanX calls where it needs the device. VolumeNameRefusal answers in host errno
 * values, while the space, seek and write-back functions pass on negative I/O manager codes, which
 * a caller must translate before giving them to a host program.
 */
#include "console/tools/mount_volume.h"

#include <cerrno>
#include <cstring>

#include "console/tools/card_memory_image.h"
#include "console/tools/card_names.h"
#include "iop/apadisk/apadisk.h"
#include "iop/cardimg/cardimg.h"
#include "iop/cardimg/superblock.h"
#include "iop/pfs/pfs_driver.h"
#include "iop/platform/iomanx.h"

namespace {

constexpr size_t kPartitionNameBytes = 255;

}  // namespace

std::string VolumePath(const MountedVolume& volume, const char* path) { return volume.device + path; }

// The card's mode word is tested for one directory bit. The partition's file type is a field of
// several bits, so it is masked and compared as a whole.
bool VolumeIsFolder(const MountedVolume& volume, const iox_stat_t& stat) {
  if (volume.kind == MountKind::kCard) return (stat.mode & FIO_SO_IFDIR) != 0;
  return (stat.mode & FIO_S_IFMT) == FIO_S_IFDIR;
}

int VolumeNameRefusal(const MountedVolume& volume, const char* name) {
  const std::string text = name;
  // Only the length counts on a partition: 255 bytes pass, 256 are refused, and any characters are
  // accepted.
  if (volume.kind == MountKind::kPartition) return text.size() > kPartitionNameBytes ? -ENAMETOOLONG : 0;
  if (CardNameProblem(text).empty()) return 0;
  // Too long is its own answer only when the length is all that is wrong.
  const bool onlyLength = text.size() > kCardNameChars && CardNameProblem(text.substr(0, kCardNameChars)).empty();
  // With 32 characters allowed, forty "a" and then an odd character give -ENAMETOOLONG, because
  // the first 32 are fine; the odd character in front gives -EINVAL.
  return onlyLength ? -ENAMETOOLONG : -EINVAL;
}

bool VolumeMovesAcrossFolders(const MountedVolume& volume) { return volume.kind == MountKind::kPartition; }

int VolumeSpaceOf(const MountedVolume& volume, VolumeSpace* space) {
  if (volume.kind == MountKind::kCard) {
    // The card returns its free bytes as the call's result, so a negative result is the failure;
    // the total comes from the volume record instead.
    const int bytes = iomanX_devctl(volume.device.c_str(), kVmcDevctlFreeBytes, nullptr, 0, nullptr, 0);
    if (bytes < 0) return -IO_EIO;
    *space = {kCardClusterLen, volume.totalBytes / kCardClusterLen, static_cast<uint64_t>(bytes) / kCardClusterLen};
    return 0;
  }
  const int zoneBytes = iomanX_devctl(volume.device.c_str(), kPfsDevctlZoneSize, nullptr, 0, nullptr, 0);
  uint32_t zones[2] = {0, 0};  // free, total
  const int rc = iomanX_devctl(volume.device.c_str(), kPfsDevctlFreeZones, nullptr, 0, zones, sizeof zones);
  // A failed count is passed on with its own code, and an unusable zone size becomes an I/O error.
  // *space is left unwritten in both cases.
  if (zoneBytes <= 0 || rc < 0) return rc < 0 ? rc : -IO_EIO;
  *space = {static_cast<uint32_t>(zoneBytes), zones[1], zones[0]};
  return 0;
}

int64_t VolumeSeek(const MountedVolume& volume, int fd, int64_t offset) {
  if (volume.kind == MountKind::kPartition) return iomanX_lseek64(fd, offset, FIO_SEEK_SET);
  // The cast to int below would cut a larger offset and land on a wrong position; 0x7FFFFFFF
  // itself still passes.
  if (offset > 0x7FFFFFFF) return -IO_EFBIG;
  return iomanX_lseek(fd, static_cast<int>(offset), FIO_SEEK_SET);
}

int VolumeWriteBack(const MountedVolume& volume) {
  if (volume.readOnly) return 0;
  if (volume.kind == MountKind::kCard) return WriteBackMemoryImage();
  // The partition's changes are committed to the disk image, then the image reaches the
  // host's disk.
  const int rc = iomanX_sync(volume.device.c_str(), 0);
  // A failed commit ends here, so its code is returned and no flush is tried.
  if (rc < 0) return rc;
  return iomanX_devctl("hdd0:", kApaDevctlFlushCache, nullptr, 0, nullptr, 0) < 0 ? -IO_EIO : 0;
}
