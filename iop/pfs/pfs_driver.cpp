/*
 * Serves the "pfs" device: each callback checks its unit and descriptor, passes the work to the
 * volume functions and returns their result, with errors as negative codes. A unit is a slot in
 * mounts; a descriptor is a Handle hung on file->privdata and also listed in handles, which feeds
 * the open limit and the busy checks. Descriptors can outlive an unmount, so each mount raises its
 * unit's generation and a Handle from an earlier one is refused. PfsDriverEntry resets this shared
 * state before it registers the device.
 */
#include "iop/pfs/pfs_driver.h"

#include <climits>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "iop/apadisk/apadisk.h"
#include "iop/pfs/pfs_dir.h"
#include "iop/pfs/pfs_mkfs.h"
#include "iop/pfs/pfs_ops.h"
#include "iop/pfs/pfs_partition.h"
#include "iop/platform/iomanx.h"
#include "iop/platform/loadcore.h"

namespace {

constexpr int kUnits = 4;
constexpr size_t kSkippedKept = 1024;

// One unit's slot. The generation is kept across unmounts, since it must differ from the one
// stored in any descriptor still open from before.
struct Mount {
  bool used = false;
  uint64_t generation = 0;  // descriptors of an earlier mount of the unit go stale
  PfsPartition partition;
  std::unique_ptr<PfsVolume> volume;
  std::vector<std::string> skipped;  // names dread left out since the last kPfsDevctlSkipped
};

// The state behind one open file or folder. For a file, position is a byte offset into its
// contents; for a folder, it is the offset PfsDirNext goes on from.
struct Handle {
  int unit = 0;
  uint64_t generation = 0;
  bool folder = false;
  bool writable = false;
  bool append = false;
  bool written = false;
  PfsNode node;
  uint64_t position = 0;
};

Mount mounts[kUnits];
int maxMounts = 1;
int maxOpen = 1;
// Points to the same objects as the privdata fields. Release takes a Handle out of both before it
// is gone, so neither is left pointing at freed memory.
std::vector<Handle*> handles;

// Null for a unit out of range or not mounted; callers turn that into -IO_ENODEV.
Mount* MountOf(iop_file_t* file) {
  if (file->unit < 0 || file->unit >= kUnits || !mounts[file->unit].used) return nullptr;
  return &mounts[file->unit];
}

Handle* HandleOf(iop_file_t* file) { return static_cast<Handle*>(file->privdata); }

// The open descriptor and its volume, reloaded: another descriptor may have changed
// the file since.
int Open(iop_file_t* file, Handle** handle, PfsVolume** volume) {
  *handle = HandleOf(file);
  if (*handle == nullptr) return -IO_EBADF;
  Mount* mount = MountOf(file);
  // A descriptor opened under generation 1 fails here once the unit has been unmounted, and still
  // fails after a new mount has made it generation 2.
  if (mount == nullptr || mount->generation != (*handle)->generation) return -IO_ENODEV;
  *volume = mount->volume.get();
  return PfsReloadNode(**volume, &(*handle)->node);
}

// Compares inodes rather than paths, so an object is found however its path was spelled.
// Descriptors of earlier mounts are passed over, as their inode numbers belong to another mount.
bool InUse(int unit, const PfsExtent& self) {
  for (const Handle* handle : handles)
    if (handle->unit == unit && handle->generation == mounts[unit].generation && handle->node.self == self)
      return true;
  return false;
}

// -16 when the path names an object that a descriptor holds open.
int Busy(iop_file_t* file, const char* name) {
  PfsNode node;
  // A path that does not resolve is not busy: the operation that follows reports the error itself,
  // or creates the file. The unit must be mounted, which callers check first.
  if (PfsResolve(*mounts[file->unit].volume, name, &node) != 0) return 0;
  return InUse(file->unit, node.self) ? -IO_EBUSY : 0;
}

void Release(iop_file_t* file) {
  Handle* handle = HandleOf(file);
  std::erase(handles, handle);
  delete handle;
  file->privdata = nullptr;
}

// Opens the partition for writing, makes the file system and closes the partition again whether or
// not that worked. The caller must have checked the zone size.
int Format(const char* blockdev, uint32_t zoneSize) {
  PfsPartition partition;
  int rc = PfsOpenPartition(blockdev, true, &partition);
  if (rc < 0) return rc;
  uint8_t stamp[8];
  PfsNow(stamp);
  rc = PfsMakeFileSystem(partition.device, zoneSize, stamp);
  PfsClosePartition(&partition);
  return rc;
}

// Device operations.

int PfsInit(iop_device_t*) { return 0; }
int PfsDeinit(iop_device_t*) { return 0; }

// The argument may give the zone size as its first word; 8 KB otherwise.
int PfsFormatOp(iop_file_t*, const char*, const char* blockdev, void* arg, int arglen) {
  int hddUnit = 0;
  std::string name;
  if (!PfsParsePartitionPath(blockdev, &hddUnit, &name)) return -IO_EINVAL;
  // A partition mounted on any unit is refused, since formatting would replace the file system
  // under the live volume.
  for (const Mount& mount : mounts)
    if (mount.used && mount.partition.hddUnit == hddUnit && mount.partition.name == name) return -IO_EBUSY;
  uint32_t zoneSize = kPfsZoneSize;
  if (arg != nullptr && arglen >= 4) {
    // Copied bytewise because the argument need not be aligned for a 32-bit read.
    std::memcpy(&zoneSize, arg, 4);
    if (!PfsZoneSizeValid(zoneSize)) return -IO_EINVAL;
  }
  return Format(blockdev, zoneSize);
}

int PfsMountOp(iop_file_t* file, const char*, const char* devname, int flag, void*, int) {
  // The limit here is the configured number of mounts, which can be lower than the size of the
  // array.
  if (file->unit < 0 || file->unit >= maxMounts) return -IO_ENODEV;
  Mount& mount = mounts[file->unit];
  if (mount.used) return -IO_EBUSY;
  const bool readOnly = (flag & kPfsMountReadOnly) != 0;
  int rc = PfsOpenPartition(devname, !readOnly, &mount.partition);
  if (rc < 0) return rc;
  mount.volume = std::make_unique<PfsVolume>();
  rc = PfsMount(mount.partition.device, readOnly, mount.volume.get(), flag);
  if (rc < 0) {
    // The volume was given the partition's device, so it goes before the partition is closed. The
    // slot stays unused and its generation unchanged.
    mount.volume.reset();
    PfsClosePartition(&mount.partition);
    return rc;
  }
  mount.used = true;
  ++mount.generation;
  return 0;
}

int PfsUmountOp(iop_file_t* file, const char*) {
  Mount* mount = MountOf(file);
  if (mount == nullptr) return -IO_ENODEV;
  // The sync needs the volume and its device, so it comes first. Its failure is reported, but the
  // unit is unmounted all the same. Open descriptors are left alone: they go stale and count
  // towards maxOpen until closed.
  const int synced = PfsSync(*mount->volume);
  mount->volume.reset();
  mount->skipped.clear();
  PfsClosePartition(&mount->partition);
  mount->used = false;
  return synced < 0 ? synced : 0;
}

int PfsOpenOp(iop_file_t* file, const char* name, int flags, int mode) {
  Mount* mount = MountOf(file);
  if (mount == nullptr) return -IO_ENODEV;
  // FIO_O_RDWR contains the FIO_O_WRONLY bit, so this test covers both ways of opening for
  // writing. Creating or truncating changes the volume even without that bit.
  const bool writes = (flags & FIO_O_WRONLY) != 0 || (flags & (FIO_O_CREAT | FIO_O_TRUNC)) != 0;
  if (writes && mount->volume->readOnly) return -IO_EROFS;
  // Checked before PfsOpenFile, so that a refused open has not already created or truncated a
  // file.
  if (static_cast<int>(handles.size()) >= maxOpen) return -IO_EMFILE;
  if ((flags & FIO_O_TRUNC) && Busy(file, name) != 0) return -IO_EBUSY;
  auto handle = std::make_unique<Handle>();
  const int rc = PfsOpenFile(*mount->volume, name, flags, mode, &handle->node);
  if (rc < 0) return rc;
  handle->unit = file->unit;
  handle->generation = mount->generation;
  handle->writable = (flags & FIO_O_WRONLY) != 0;
  handle->append = (flags & FIO_O_APPEND) != 0;
  // A file just created or truncated counts as written even if no write follows; PfsCloseWritten
  // is told so at close.
  handle->written = (flags & (FIO_O_CREAT | FIO_O_TRUNC)) != 0 && handle->writable;
  // The unique_ptr keeps ownership until the Handle is listed; from then on Release frees it.
  handles.push_back(handle.get());
  file->privdata = handle.release();
  return 0;
}

int PfsCloseOp(iop_file_t* file) {
  Handle* handle = HandleOf(file);
  if (handle == nullptr) return -IO_EBADF;
  int rc = 0;
  Mount* mount = MountOf(file);
  // Only a writable descriptor of the current mount has anything to finish on the volume. The
  // Handle is released in every case, so a failed close must not be repeated.
  if (handle->writable && mount != nullptr && mount->generation == handle->generation &&
      PfsReloadNode(*mount->volume, &handle->node) == 0)
    rc = PfsCloseWritten(*mount->volume, handle->node, handle->written);
  Release(file);
  return rc < 0 ? rc : 0;
}

int PfsReadOp(iop_file_t* file, void* buf, int size) {
  Handle* handle = nullptr;
  PfsVolume* volume = nullptr;
  int rc = Open(file, &handle, &volume);
  if (rc < 0) return rc;
  // A negative size is turned away before the cast, which would make it a huge unsigned count.
  if (handle->folder || size < 0) return -IO_EBADF;
  rc = PfsReadFile(*volume, handle->node, handle->position, buf, static_cast<uint32_t>(size));
  if (rc > 0) handle->position += static_cast<uint64_t>(rc);
  return rc;
}

int PfsWriteOp(iop_file_t* file, void* buf, int size) {
  Handle* handle = nullptr;
  PfsVolume* volume = nullptr;
  int rc = Open(file, &handle, &volume);
  if (rc < 0) return rc;
  if (handle->folder || size < 0) return -IO_EBADF;
  if (volume->readOnly) return -IO_EROFS;
  if (!handle->writable) return -IO_EBADF;
  // Open has just reloaded the node, so this is the current end even if another descriptor made
  // the file longer. With a size of 100, a write of 20 bytes starts at 100 and leaves the position
  // at 120.
  if (handle->append) handle->position = handle->node.size;
  rc = PfsWriteFile(*volume, handle->node, handle->position, buf, static_cast<uint32_t>(size));
  if (rc > 0) {
    handle->position += static_cast<uint64_t>(rc);
    handle->written = true;
  }
  return rc;
}

int64_t PfsLseek64Op(iop_file_t* file, int64_t offset, int whence) {
  Handle* handle = nullptr;
  PfsVolume* volume = nullptr;
  const int rc = Open(file, &handle, &volume);
  if (rc < 0) return rc;
  if (handle->folder) return -IO_EBADF;
  // The offset counts from this base: in a file of 1000 bytes, -200 from FIO_SEEK_END gives 800. A
  // position past the end is accepted, one before the start is not.
  const int64_t base = whence == FIO_SEEK_CUR   ? static_cast<int64_t>(handle->position)
                       : whence == FIO_SEEK_END ? static_cast<int64_t>(handle->node.size)
                                                : 0;
  if (whence != FIO_SEEK_SET && whence != FIO_SEEK_CUR && whence != FIO_SEEK_END) return -IO_EINVAL;
  const int64_t at = base + offset;
  if (at < 0) return -IO_EINVAL;
  handle->position = static_cast<uint64_t>(at);
  return at;
}

int PfsLseekOp(iop_file_t* file, int offset, int whence) {
  const int64_t at = PfsLseek64Op(file, offset, whence);
  // A position above 2147483647 does not fit the int result; callers that need it use the 64-bit
  // call. Negative codes pass through unchanged.
  return at > INT32_MAX ? -IO_EFBIG : static_cast<int>(at);
}

// 0 when the unit is mounted for writing. Callers rely on it before they use mounts[file->unit]
// directly.
int Writable(iop_file_t* file) {
  Mount* mount = MountOf(file);
  if (mount == nullptr) return -IO_ENODEV;
  return mount->volume->readOnly ? -IO_EROFS : 0;
}

int PfsRemoveOp(iop_file_t* file, const char* name) {
  int rc = Writable(file);
  if (rc == 0) rc = Busy(file, name);
  return rc < 0 ? rc : PfsRemoveFile(*mounts[file->unit].volume, name);
}

int PfsMkdirOp(iop_file_t* file, const char* name, int mode) {
  const int rc = Writable(file);
  return rc < 0 ? rc : PfsMakeDir(*mounts[file->unit].volume, name, mode);
}

int PfsRmdirOp(iop_file_t* file, const char* name) {
  int rc = Writable(file);
  if (rc == 0) rc = Busy(file, name);
  return rc < 0 ? rc : PfsRemoveDir(*mounts[file->unit].volume, name);
}

int PfsRenameOp(iop_file_t* file, const char* oldName, const char* newName) {
  int rc = Writable(file);
  // Only the new name is checked here; a descriptor on the old name does not stop the rename at
  // this point.
  if (rc == 0) rc = Busy(file, newName);
  return rc < 0 ? rc : PfsRename(*mounts[file->unit].volume, oldName, newName);
}

int PfsDopenOp(iop_file_t* file, const char* name) {
  Mount* mount = MountOf(file);
  if (mount == nullptr) return -IO_ENODEV;
  // Folders and files share one limit.
  if (static_cast<int>(handles.size()) >= maxOpen) return -IO_EMFILE;
  auto handle = std::make_unique<Handle>();
  const int rc = PfsResolve(*mount->volume, name, &handle->node);
  if (rc < 0) return rc;
  if (!PfsIsDir(handle->node)) return -IO_ENOTDIR;
  handle->unit = file->unit;
  handle->generation = mount->generation;
  handle->folder = true;
  handles.push_back(handle.get());
  file->privdata = handle.release();
  return 0;
}

int PfsDcloseOp(iop_file_t* file) {
  // Needs no mount, so a folder descriptor can still be closed after its unit was unmounted.
  if (HandleOf(file) == nullptr) return -IO_EBADF;
  Release(file);
  return 0;
}

int PfsDreadOp(iop_file_t* file, iox_dirent_t* entry) {
  Handle* handle = nullptr;
  PfsVolume* volume = nullptr;
  int rc = Open(file, &handle, &volume);
  if (rc < 0) return rc;
  if (!handle->folder) return -IO_EBADF;
  // PfsDirNext moves the position on, so going round again after a damaged inode reaches the next
  // entry instead of the same one.
  for (;;) {
    PfsDirEntry next;
    rc = PfsDirNext(*volume, handle->node, &handle->position, &next);
    if (rc <= 0) return rc;
    PfsNode node;
    // An entry whose inode is damaged is not listed; its name is kept for the asking.
    if (PfsLoadNode(*volume, next.zone, next.sub, &node) != 0) {
      std::vector<std::string>& skipped = mounts[file->unit].skipped;
      if (skipped.size() < kSkippedKept) skipped.push_back(next.name);  // a console that never asks keeps few
      continue;
    }
    // The cleared buffer also provides the NUL after the name, which is copied without one.
    std::memset(entry, 0, sizeof *entry);
    PfsStatOf(*volume, node, &entry->stat);
    std::memcpy(entry->name, next.name.data(), next.name.size());
    // The name's length is above 0 for an entry, which sets it apart from the 0 that marks the
    // end.
    return static_cast<int>(next.name.size());
  }
}

int PfsGetstatOp(iop_file_t* file, const char* name, iox_stat_t* stat) {
  Mount* mount = MountOf(file);
  return mount == nullptr ? -IO_ENODEV : PfsGetStat(*mount->volume, name, stat);
}

int PfsChstatOp(iop_file_t* file, const char* name, iox_stat_t* stat, unsigned int mask) {
  const int rc = Writable(file);
  if (rc < 0) return rc;
  if (stat == nullptr) return -IO_EINVAL;
  return PfsChangeStat(*mounts[file->unit].volume, name, *stat, mask);
}

int PfsSyncOp(iop_file_t* file, const char*, int) {
  Mount* mount = MountOf(file);
  return mount == nullptr ? -IO_ENODEV : PfsSync(*mount->volume);
}

// Hands over the names dread skipped, each closed by a NUL, as many as fit; their count.
int TakeSkipped(Mount& mount, char* buf, unsigned int buflen) {
  int count = 0;
  size_t used = 0;
  for (const std::string& name : mount.skipped) {
    // Stops at the first name that does not fit, so the order is kept. "abc" and "defgh" take 4
    // and 6 bytes and just fill a buffer of 10.
    if (buf == nullptr || used + name.size() + 1 > buflen) break;
    std::memcpy(buf + used, name.c_str(), name.size() + 1);
    used += name.size() + 1;
    ++count;
  }
  const int total = static_cast<int>(mount.skipped.size());
  mount.skipped.clear();
  return buf == nullptr ? total : count;
}

int PfsDevctlOp(iop_file_t* file, const char*, int cmd, void*, unsigned int, void* buf, unsigned int buflen) {
  Mount* mount = MountOf(file);
  if (mount == nullptr) return -IO_ENODEV;
  const PfsVolume& volume = *mount->volume;
  switch (cmd) {
    case kPfsDevctlSkipped: return TakeSkipped(*mount, static_cast<char*>(buf), buflen);
    case kPfsDevctlZoneSize: return static_cast<int>(volume.super.zoneSize);
    case kPfsDevctlFreeZones: {
      const uint64_t free = PfsFreeZones(volume);
      const uint64_t total = PfsTotalZones(volume);
      // The buffer gets the free count, then the total, as 32-bit words; one shorter than 8 bytes
      // is left untouched. The return value carries the free count too, capped to stay a positive
      // int.
      if (buf != nullptr && buflen >= 8) {
        const uint32_t words[2] = {static_cast<uint32_t>(free), static_cast<uint32_t>(total)};
        std::memcpy(buf, words, sizeof words);
      }
      return free > INT32_MAX ? INT32_MAX : static_cast<int>(free);
    }
    default: return -IO_EINVAL;
  }
}

// The entries are matched by position, so their order must follow the fields of iop_device_ops_t.
// A null marks an operation this driver does not offer.
iop_device_ops_t pfsOps = {
    PfsInit,     PfsDeinit,    PfsFormatOp, PfsOpenOp,   PfsCloseOp,   PfsReadOp,   PfsWriteOp,
    PfsLseekOp,  nullptr,      PfsRemoveOp, PfsMkdirOp,  PfsRmdirOp,   PfsDopenOp,  PfsDcloseOp,
    PfsDreadOp,  PfsGetstatOp, PfsChstatOp, PfsRenameOp, nullptr,      PfsSyncOp,   PfsMountOp,
    PfsUmountOp, PfsLseek64Op, PfsDevctlOp, nullptr,     nullptr,      nullptr,
};

// IOP_DT_FSEXT announces the extended operations, such as mount, 64-bit seek and devctl; without
// it iomanX would not call them.
iop_device_t pfsDevice = {"pfs", IOP_DT_FS | IOP_DT_FSEXT, 1, "PFS", &pfsOps};

// A format of the disk made the system partitions afresh: each gets a file system.
void PartitionChanged(int hddUnit, const char* oldName, const char* newName) {
  // Only a call with neither name means the whole disk was formatted; one that names a partition
  // is ignored.
  if (oldName != nullptr || newName != nullptr) return;
  for (const char* name : {"__net", "__system", "__sysconf", "__common"}) {
    const std::string path = "hdd" + std::to_string(hddUnit) + ":" + name;
    // The result is not looked at, so a partition that fails does not keep the others from being
    // formatted.
    Format(path.c_str(), kPfsZoneSize);
  }
}

}  // namespace

void PfsFollowPartitions() { ApaSetPartitionListener(PartitionChanged); }

int PfsDriverEntry(int argc, char** argv) {
  maxMounts = 1;
  maxOpen = 1;
  // Options come in pairs of flag and number, and a flag without a number is ignored. "-m 9" gives
  // 4 mounts, the size of the array; "-m 0" or a word that is no number keeps the default of 1.
  for (int i = 1; i + 1 < argc; i += 2) {
    const long value = std::strtol(argv[i + 1], nullptr, 10);
    if (std::strcmp(argv[i], "-m") == 0 && value >= 1) maxMounts = value > kUnits ? kUnits : static_cast<int>(value);
    if (std::strcmp(argv[i], "-o") == 0 && value >= 1) maxOpen = static_cast<int>(value);
  }
  // The entry may run again with mounts and descriptors left from before, so both are dropped
  // here, each volume ahead of the partition it uses.
  for (Mount& mount : mounts) {
    if (mount.used) {
      mount.volume.reset();
      PfsClosePartition(&mount.partition);
    }
    mount.used = false;
  }
  for (Handle* handle : handles) delete handle;
  handles.clear();
  PfsFollowPartitions();
  // An earlier registration under this name is taken out first, so that the new one can take its
  // place. The module stays resident only if AddDrv succeeds.
  DelDrv("pfs");
  return AddDrv(&pfsDevice) == 0 ? MODULE_RESIDENT_END : MODULE_NO_RESIDENT_END;
}
