// Operations of the FTP view on one client's working directory and open handle. Paths
// are joined to the working directory, resolved against the device registry and handed
// to the I/O manager as device paths; a view holds at most one open file or directory.
#include <cstdio>
#include <cstring>

#include "iop/harbor/fs_view.h"
#include "iop/platform/iomanx.h"
#include "iop/platform/thbase.h"

namespace {

constexpr int kReadFlags = FIO_O_RDONLY;
// Creating and truncating suits only a transfer that starts at offset 0; OpenAtOffset uses plain
// FIO_O_WRONLY instead, because FIO_O_TRUNC would drop the bytes in front of the offset.
constexpr int kWriteFlags = FIO_O_WRONLY | FIO_O_CREAT | FIO_O_TRUNC;

// Reads the device name of the current resolution, so it has to be asked before FsClose, which
// empties the handle.
bool OnPfs(const FsView* view) { return std::strcmp(view->handle.device, "pfs") == 0; }
int CreationMode(const FsView* view) { return OnPfs(view) ? 0777 : 0; }

// Joins and resolves an argument; the resolution's path kind, or kFsNone.
int ResolveArgument(FsView* view, const char* path) {
  char joined[kFsPathSize];
  // A joined path that does not fit closes whatever the view held, so the caller finds no path
  // kind and no descriptor left from an earlier command.
  if (!FsJoinPath(view->workingDirectory, path, joined, sizeof joined)) {
    FsClose(view);
    return kFsNone;
  }
  return FsResolve(view, joined) < 0 ? kFsNone : view->pathKind;
}

// Resolves to a path on a device unit and gives its full device path.
bool ResolveUnitPath(FsView* view, const char* path, char* full, int fullSize) {
  // The order matters: FsFullDevicePath describes the current resolution, so the argument must be
  // resolved first. The root and a bare device are at the device level and give false.
  return ResolveArgument(view, path) == kFsUnitPath && FsFullDevicePath(view, full, fullSize);
}

bool HiddenPartition(const iox_dirent_t& record) {
  const char* name = record.name;
  // The name may fill its array without a terminator, hence the bounded length. At least 7
  // characters are needed for the 3 of the prefix and the 4 of the suffix, which also keeps length
  // - 4 from wrapping: PP.A.PCB is hidden, PP.PCB with its 6 characters is not.
  const size_t length = strnlen(name, sizeof record.name);
  const bool pcb = length >= 7 && std::strncmp(name, "PP.", 3) == 0 &&
                   std::strncmp(name + length - 4, ".PCB", 4) == 0;
  return record.stat.attr != 0 || record.stat.mode != 0x0100 || pcb;
}

// The handle changes only on success, so a failed attempt leaves the resolution usable for another
// one. The flags are kept because FsRead and FsWrite check the direction against them and FsClose
// picks the close call by them.
int Open(FsView* view, const char* full, int flags, int mode) {
  const int fd = iomanX_open(full, flags, mode);
  if (fd < 0) return -1;
  view->handle.flags = flags;
  view->handle.descriptor = fd;
  return 0;
}

// Opens at the restart offset: from the end for a negative one.
bool OpenAtOffset(FsView* view, const char* full, bool forWriting, long long offset) {
  if (Open(view, full, forWriting ? FIO_O_WRONLY : FIO_O_RDONLY, 0) < 0) return false;
  const int fd = view->handle.descriptor;
  // Offsets past 2 GiB need the 64-bit seek, which not every device has.
  long long reached = -1;
  // The last offset for the 32-bit seek is 2147483647; 2147483648 already takes iomanX_lseek64.
  if (offset < 0)
    reached = iomanX_lseek(fd, 0, FIO_SEEK_END);
  else if (offset <= 0x7FFFFFFF)
    reached = iomanX_lseek(fd, static_cast<int>(offset), FIO_SEEK_SET);
  else
    reached = iomanX_lseek64(fd, offset, FIO_SEEK_SET);
  if (reached >= 0) return true;
  iomanX_close(fd);
  // Only the descriptor and flags are reset. FsClose would also wipe the device name, which
  // FsOpenFile still needs for the creation mode of its second attempt.
  view->handle.descriptor = -1;
  view->handle.flags = 0;
  return false;
}

using PathCall = int (*)(const char* full, int mode);

// The call runs while the resolution is still in place, since CreationMode reads it, and the view
// is closed afterwards whatever the result. A path that is not on a unit gives -1 without reaching
// the device.
int CallOnUnitPath(FsView* view, const char* path, PathCall call) {
  char full[kFsPathSize + 32];
  const int result = ResolveUnitPath(view, path, full, sizeof full)
                         ? call(full, CreationMode(view))
                         : -1;
  FsClose(view);
  return result;
}

// Resolves an extended device's unit path and hands its full path to a call.
int CallOnExtendedUnit(FsView* view, const char* path, int (*call)(const char* full, void* ctx),
                       void* ctx) {
  char full[kFsPathSize + 32];
  int result = -1;
  // A device without the extended operations gives -1 and the call is never made. Other results
  // are flattened to 0 or -1.
  if (ResolveUnitPath(view, path, full, sizeof full) && view->handle.extended)
    result = call(full, ctx) < 0 ? -1 : 0;
  FsClose(view);
  return result;
}

}  // namespace

void FsInit(FsView* view) {
  std::memset(view, 0, sizeof *view);
  std::strcpy(view->workingDirectory, "/");
  // Zero counts as an open descriptor in the checks here, so the cleared memory alone would not
  // mean "nothing open".
  view->handle.descriptor = -1;
}

// Can be called repeatedly: the second call finds kFsNone and closes nothing. The path kind is
// tested because a device-level handle holds a listing position and no descriptor. The working
// directory survives, and the result of the device's close is dropped; FsCloseFile is the way to
// learn it.
void FsClose(FsView* view) {
  if (view->pathKind == kFsUnitPath && view->handle.descriptor >= 0) {
    if (view->handle.flags & kFsDirectoryFlag)
      iomanX_dclose(view->handle.descriptor);
    else
      iomanX_close(view->handle.descriptor);
  }
  view->pathKind = kFsNone;
  view->handle = FsHandle{};
  view->handle.descriptor = -1;
}

int FsCloseFile(FsView* view) {
  int result = 0;
  if (view->pathKind == kFsUnitPath && view->handle.descriptor >= 0 &&
      !(view->handle.flags & kFsDirectoryFlag)) {
    result = iomanX_close(view->handle.descriptor);
    // Marks the descriptor as gone before FsClose runs, which would otherwise close it a second
    // time.
    view->handle.descriptor = -1;
  }
  FsClose(view);
  return result < 0 ? result : 0;
}

namespace {

// True when the working directory names a folder that is there: the root, a registered
// device, or a folder that opens on a device unit. Nothing stays open.
bool WorkingDirectoryExists(FsView* view) {
  // Opening replaces the view's current handle, so a change of directory ends any open file or
  // listing.
  const bool exists = FsOpenDirectory(view, view->workingDirectory) == 0;
  FsClose(view);
  return exists;
}

}  // namespace

// Works in three steps: the new path is formed as text, a path into a partition is mounted and
// rewritten to /pfs/0/, and the result is probed by opening it. With the slot free,
// /hdd/0/GAMES/a/ mounts GAMES and leaves /pfs/0/a/ as the working directory.
int FsChangeDirectory(FsView* view, const char* path, bool partitionSlotShared) {
  char previous[kFsWorkingDirSize];
  // Taken before FsApplyChangeDirectory, which edits the working directory in place.
  std::memcpy(previous, view->workingDirectory, sizeof previous);
  if (!FsApplyChangeDirectory(view->workingDirectory, path)) return -1;
  char* wd = view->workingDirectory;
  FsPartitionPath partition;
  if (std::strcmp(wd, "/hdd/0/") == 0) {
    FsLeavePartition(view, partitionSlotShared);
  } else if (FsSplitPartitionPath(wd, &partition)) {
    char rest[kFsWorkingDirSize];
    // partition.rest points into the working directory, which is overwritten below, so the
    // remainder is copied out first.
    std::snprintf(rest, sizeof rest, "%s", partition.rest);
    const int entered = FsEnterPartition(view, partition.name, partition.nameLength, partitionSlotShared);
    if (entered == kFsPartitionMountFailed) {
      // The previous folder is not restored here: it may have been in /pfs/0/, which no longer
      // holds anything.
      std::strcpy(wd, "/hdd/0/");  // the slot is empty now
      return -1;
    }
    if (entered != 0) {
      // The slot still holds what it held, so the old folder remains valid. The code is passed on
      // so that the caller can tell a busy slot from a missing partition.
      std::memcpy(wd, previous, sizeof previous);
      return entered;
    }
    std::snprintf(wd, kFsWorkingDirSize, "/pfs/0/%s", rest);
    // A folder missing inside the partition just mounted leaves the client at its root.
    std::memcpy(previous, "/pfs/0/", sizeof "/pfs/0/");
  }
  if (WorkingDirectoryExists(view)) return 0;
  // A folder that is not there leaves the client where it was.
  std::memcpy(wd, previous, sizeof previous);
  return -1;
}

// Offset 0 opens the whole file, a positive one continues there and a negative one appends. On
// success the file stays open in the view until FsClose or FsCloseFile.
int FsOpenFile(FsView* view, const char* path, bool forWriting, long long restartOffset) {
  char full[kFsPathSize + 32];
  if (!ResolveUnitPath(view, path, full, sizeof full)) {
    FsClose(view);
    return -1;
  }
  // When this open or seek fails, the plain open below takes over from the start of the file; that
  // is how an append creates a file that does not exist yet.
  if (restartOffset != 0 && OpenAtOffset(view, full, forWriting, restartOffset)) return 0;
  if (Open(view, full, forWriting ? kWriteFlags : kReadFlags, CreationMode(view)) == 0) return 0;
  FsClose(view);
  return -1;
}

int FsRead(FsView* view, void* buffer, int count) {
  // The mask keeps the read bit and the directory flag, so a file opened for writing and an open
  // directory both give -1.
  if (view->pathKind != kFsUnitPath || view->handle.descriptor < 0 ||
      (view->handle.flags & (FIO_O_RDONLY | kFsDirectoryFlag)) != FIO_O_RDONLY)
    return -1;
  return iomanX_read(view->handle.descriptor, buffer, count);
}

int FsWrite(FsView* view, const void* buffer, int count) {
  if (view->pathKind != kFsUnitPath || view->handle.descriptor < 0 ||
      (view->handle.flags & (FIO_O_WRONLY | kFsDirectoryFlag)) != FIO_O_WRONLY)
    return -1;
  return iomanX_write(view->handle.descriptor, buffer, count);
}

int FsOpenDirectory(FsView* view, const char* path) {
  const int kind = ResolveArgument(view, path);
  if (kind == kFsDeviceLevel) {
    // Nothing is opened at the device level; unit serves as the listing position that FsNextEntry
    // starts from.
    view->handle.unit = 0;
    return 0;
  }
  char full[kFsPathSize + 32];
  if (kind == kFsUnitPath && FsFullDevicePath(view, full, sizeof full)) {
    const int fd = iomanX_dopen(full);
    if (fd >= 0) {
      view->handle.flags = kFsDirectoryFlag;
      view->handle.descriptor = fd;
      return 0;
    }
  }
  FsClose(view);
  return -1;
}

// Gives 0 with a filled entry, or -1 at the end. A read error and a view without an open directory
// also give -1, so a caller cannot tell them from the end.
int FsNextEntry(FsView* view, FsEntry* entry) {
  FsStartEntry(entry);
  if (view->pathKind == kFsDeviceLevel) {
    const bool more = view->handle.device[0] == '\0' ? FsListNextDevice(view, entry)
                                                     : FsListNextUnit(view, entry);
    return more ? 0 : -1;
  }
  if (view->pathKind != kFsUnitPath || view->handle.descriptor < 0 ||
      !(view->handle.flags & kFsDirectoryFlag))
    return -1;
  const bool partitions = std::strcmp(view->handle.device, "hdd") == 0;
  iox_dirent_t record;
  do {
    // Cleared for each record, so a field the driver leaves unset does not carry over from the one
    // before.
    std::memset(&record, 0, sizeof record);
    if (iomanX_dread(view->handle.descriptor, &record) <= 0) return -1;
  } while (partitions && HiddenPartition(record));
  std::snprintf(entry->name, sizeof entry->name, "%.*s", static_cast<int>(sizeof record.name),
                record.name);
  const bool yearsFrom1900 = std::strcmp(view->handle.device, "host") == 0;
  FsConvertStatus(record.stat, view->handle.extendedStatus, yearsFrom1900, entry);
  return 0;
}

int FsRemoveFile(FsView* view, const char* path) {
  return CallOnUnitPath(view, path, [](const char* full, int) { return iomanX_remove(full); });
}

int FsMakeDirectory(FsView* view, const char* path) {
  return CallOnUnitPath(view, path, [](const char* full, int mode) { return iomanX_mkdir(full, mode); });
}

int FsRemoveDirectory(FsView* view, const char* path) {
  return CallOnUnitPath(view, path, [](const char* full, int) { return iomanX_rmdir(full); });
}

int FsRename(FsView* view, const char* sourceDevicePath, const char* destination) {
  char full[kFsPathSize + 32];
  int result = -1;
  // Only the destination is resolved here; the source is already a device path, as
  // FsResolveDevicePath gives it. A destination on any device but pfs gives -1.
  if (ResolveUnitPath(view, destination, full, sizeof full) && OnPfs(view))
    result = iomanX_rename(sourceDevicePath, full);
  FsClose(view);
  return result;
}

long long FsSize(FsView* view, const char* path) {
  char full[kFsPathSize + 32];
  long long size = -1;
  if (ResolveUnitPath(view, path, full, sizeof full)) {
    iox_stat_t stat;
    std::memset(&stat, 0, sizeof stat);
    // A mode of 0 is taken as no usable status. The regular-file test depends on which mode
    // encoding the device uses. The size joins two 32-bit halves: hisize 1 with size 0 is
    // 4294967296 bytes.
    if (iomanX_getstat(full, &stat) >= 0 && stat.mode != 0 &&
        (view->handle.extendedStatus ? (stat.mode & FIO_S_IFMT) == FIO_S_IFREG
                               : (stat.mode & FIO_SO_IFMT) == FIO_SO_IFREG))
      size = static_cast<long long>(static_cast<uint64_t>(stat.hisize) << 32 | stat.size);
  }
  FsClose(view);
  return size;
}

int FsMount(FsView* view, const char* mountPoint, const char* source) {
  // Done before the attempt and whatever its outcome, so a stale partition name is never kept.
  FsForgetPartitionInSlot();
  const int result = CallOnExtendedUnit(
      view, mountPoint,
      [](const char* full, void* ctx) {
        return iomanX_mount(full, static_cast<const char*>(ctx), 0, nullptr, 0);
      },
      const_cast<char*>(source));
  if (result == 0) DelayThread(100);
  return result;
}

int FsUnmount(FsView* view, const char* path) {
  FsForgetPartitionInSlot();
  return CallOnExtendedUnit(view, path, [](const char* full, void*) { return iomanX_umount(full); },
                            nullptr);
}

int FsSync(FsView* view, const char* path) {
  return CallOnExtendedUnit(view, path, [](const char* full, void*) { return iomanX_sync(full, 0); },
                            nullptr);
}

bool FsResolveDevicePath(FsView* view, const char* path, char* out, int outSize) {
  const bool resolved = ResolveUnitPath(view, path, out, outSize);
  // The path has been written to out by now; closing leaves the view without a resolution, so the
  // caller keeps only the text.
  FsClose(view);
  return resolved;
}
