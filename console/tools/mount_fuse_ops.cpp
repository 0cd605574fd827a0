#include "console/tools/mount_fuse_ops.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "console/tools/mount_errors.h"
#include "console/tools/mount_write_back.h"
#include "console/tools/stamp_text.h"
#include "iop/platform/iomanx.h"

namespace {

MountedVolume* gVolume = nullptr;

constexpr int kIoBlock = 1 << 20;          // bytes moved with one device call
constexpr int64_t kLargestShrink = 64 << 20;  // a file cut to a shorter non-zero size is rebuilt in memory

// An open file: its descriptor on the device, how it was opened, whether it changed.
struct MountFile {
  int fd;
  int flags;  // the device's open flags, without creating and truncating
  bool changed;
};

// Every open file, so that those the host had not closed yet when the mount ended
// (an unmount in a hurry, Ctrl+C) are closed on the device before its last write-back.
std::set<MountFile*> gOpenFiles;

MountFile* FileOf(fuse_file_info* fi) { return reinterpret_cast<MountFile*>(static_cast<uintptr_t>(fi->fh)); }

std::string Device(const char* path) { return VolumePath(*gVolume, path); }

std::string ParentOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == 0 || slash == std::string::npos ? "/" : path.substr(0, slash);
}

std::string LastName(const std::string& path) { return path.substr(path.rfind('/') + 1); }

// What a path names: 1 a folder, 0 a file, -ENOENT nothing.
int KindOf(const char* path, iox_stat_t* stat = nullptr) {
  iox_stat_t local;
  iox_stat_t* into = stat != nullptr ? stat : &local;
  if (std::strcmp(path, "/") == 0) {
    std::memset(into, 0, sizeof *into);
    iomanX_getstat(Device(path).c_str(), into);
    return 1;
  }
  if (iomanX_getstat(Device(path).c_str(), into) < 0) return -ENOENT;
  return VolumeIsFolder(*gVolume, *into) ? 1 : 0;
}

// Why a new entry at `path` was not made: a name the device cannot hold is refused
// before anything is tried; the rest is looked at only after the device refused (the
// host asks for a new entry only after it found the name missing in a folder it knows,
// and nothing else changes the image meanwhile).
int NameRefusal(const char* path) {
  if (gVolume->readOnly) return -EROFS;
  return VolumeNameRefusal(*gVolume, LastName(path).c_str());
}

int PlaceRefusal(const char* path) {
  const int parent = KindOf(ParentOf(path).c_str());
  if (parent < 0) return -ENOENT;
  if (parent == 0) return -ENOTDIR;
  return KindOf(path) >= 0 ? -EEXIST : 0;
}

// A refused change that made nothing: a full device (fewer free bytes or allocation
// units than it needed), or an error.
int FullOrError(int rc, uint64_t bytesNeeded, uint64_t blocksNeeded) {
  if (rc != -1) return HostErrorOf(rc);  // a code of its own says why
  VolumeSpace space{};
  if (VolumeSpaceOf(*gVolume, &space) != 0) return -EIO;
  const bool full = space.freeBlocks * space.blockBytes < bytesNeeded || space.freeBlocks < blocksNeeded;
  return full ? -ENOSPC : -EIO;
}

// A new entry takes at most two allocation units (one for its folder's entry list,
// one of its own).
constexpr uint64_t kNewEntryBlocks = 2;

int DeviceFlags(int hostFlags) {
  int flags = FIO_O_RDONLY;
  if ((hostFlags & O_ACCMODE) == O_WRONLY) flags = FIO_O_WRONLY;
  if ((hostFlags & O_ACCMODE) == O_RDWR) flags = FIO_O_RDWR;
  return flags;
}

void HostStat(const iox_stat_t& from, bool folder, struct stat* st) {
  std::memset(st, 0, sizeof *st);
  st->st_mode = folder ? (S_IFDIR | 0755) : (S_IFREG | 0644);
  st->st_nlink = folder ? 2 : 1;
  st->st_uid = getuid();
  st->st_gid = getgid();
  if (!folder) st->st_size = static_cast<off_t>(from.size | (static_cast<uint64_t>(from.hisize) << 32));
  st->st_blocks = (st->st_size + 511) / 512;
  st->st_blksize = 4096;
  const bool stamped = from.mtime[5] != 0;  // a month of 0: no stamp (the root of a card)
  const time_t modified = stamped ? static_cast<time_t>(ConsoleStampUtcSeconds(from.mtime)) : 0;
  st->st_mtim.tv_sec = modified;
  st->st_atim.tv_sec = modified;
  st->st_ctim.tv_sec = modified;
}

int GetAttr(const char* path, struct stat* st, fuse_file_info*) {
  std::lock_guard<std::mutex> hold(MountDeviceLock());
  iox_stat_t stat;
  const int kind = KindOf(path, &stat);
  if (kind < 0) return kind;
  HostStat(stat, kind == 1, st);
  return 0;
}

int ReadDir(const char* path, void* buffer, fuse_fill_dir_t fill, off_t, fuse_file_info*, fuse_readdir_flags) {
  std::lock_guard<std::mutex> hold(MountDeviceLock());
  const int fd = iomanX_dopen(Device(path).c_str());
  if (fd < 0) return KindOf(path) == 0 ? -ENOTDIR : KindOf(path) < 0 ? -ENOENT : -EIO;
  fill(buffer, ".", nullptr, 0, static_cast<fuse_fill_dir_flags>(0));
  fill(buffer, "..", nullptr, 0, static_cast<fuse_fill_dir_flags>(0));
  iox_dirent_t entry;
  int rc;
  while ((rc = iomanX_dread(fd, &entry)) > 0) {
    if (std::strcmp(entry.name, ".") == 0 || std::strcmp(entry.name, "..") == 0) continue;
    struct stat st;
    HostStat(entry.stat, VolumeIsFolder(*gVolume, entry.stat), &st);
    if (fill(buffer, entry.name, &st, 0, static_cast<fuse_fill_dir_flags>(0)) != 0) break;
  }
  iomanX_dclose(fd);
  // The end of a folder is 0 on a partition and -1 on a card; anything else is damage.
  return rc == 0 || rc == -1 ? 0 : -EIO;
}

int OpenOnDevice(const char* path, int deviceFlags, fuse_file_info* fi) {
  const int fd = iomanX_open(Device(path).c_str(), deviceFlags, 0666);
  if (fd < 0) return fd;
  auto* file = new MountFile{fd, deviceFlags & ~(FIO_O_CREAT | FIO_O_TRUNC | FIO_O_EXCL), false};
  gOpenFiles.insert(file);
  fi->fh = reinterpret_cast<uintptr_t>(file);
  return 0;
}

// The host opens folders with opendir, so `path` names a file it has looked up.
int Open(const char* path, fuse_file_info* fi) {
  std::lock_guard<std::mutex> hold(MountDeviceLock());
  int flags = DeviceFlags(fi->flags);
  if (flags != FIO_O_RDONLY && gVolume->readOnly) return -EROFS;
  if (fi->flags & O_TRUNC) flags |= FIO_O_TRUNC;
  const int rc = OpenOnDevice(path, flags, fi);
  if (rc < 0) {
    const int kind = KindOf(path);
    return kind < 0 ? kind : kind == 1 ? -EISDIR : HostErrorOf(rc == -1 ? -IO_EIO : rc);
  }
  if (flags & FIO_O_TRUNC) FileOf(fi)->changed = true;
  return 0;
}

int Create(const char* path, mode_t, fuse_file_info* fi) {
  std::lock_guard<std::mutex> hold(MountDeviceLock());
  const int refusal = NameRefusal(path);
  if (refusal != 0) return refusal;
  // A new file is always open for writing (an open for reading only becomes one for both).
  const int rc = OpenOnDevice(path, DeviceFlags(fi->flags) | FIO_O_WRONLY | FIO_O_CREAT | FIO_O_TRUNC, fi);
  if (rc < 0) {
    const int place = PlaceRefusal(path);
    return place != 0 ? place : FullOrError(rc, 0, kNewEntryBlocks);
  }
  FileOf(fi)->changed = true;
  return 0;
}

int Read(const char*, char* buffer, size_t size, off_t offset, fuse_file_info* fi) {
  std::lock_guard<std::mutex> hold(MountDeviceLock());
  MountFile* file = FileOf(fi);
  // A card cannot seek past a file's end: there is nothing to read there.
  if (VolumeSeek(*gVolume, file->fd, offset) < 0) return 0;
  size_t done = 0;
  while (done < size) {
    const int want = static_cast<int>(std::min<size_t>(size - done, kIoBlock));
    const int got = iomanX_read(file->fd, buffer + done, want);
    if (got < 0) return done > 0 ? static_cast<int>(done) : HostErrorOf(got == -1 ? -IO_EIO : got);
    if (got == 0) break;
    done += static_cast<size_t>(got);
  }
  return static_cast<int>(done);
}

// Writes all of `size` bytes from the descriptor's position: the count, or the errno.
int WriteAt(MountFile* file, const char* bytes, size_t size) {
  size_t done = 0;
  while (done < size) {
    const int want = static_cast<int>(std::min<size_t>(size - done, kIoBlock));
    const int put = iomanX_write(file->fd, bytes + done, want);
    if (put <= 0) return done > 0 ? static_cast<int>(done) : FullOrError(put == 0 ? -1 : put, want, 0);
    file->changed = true;
    done += static_cast<size_t>(put);
  }
  return static_cast<int>(done);
}

// Moves to `offset`; past the end of the file, the gap is filled with zeros first (a
// card's file cannot have holes).
int SeekFilling(MountFile* file, off_t offset) {
  if (VolumeSeek(*gVolume, file->fd, offset) >= 0) return 0;
  const int64_t end = iomanX_lseek(file->fd, 0, FIO_SEEK_END);
  if (end < 0 || end > offset) return -EIO;
  const std::vector<char> zeros(static_cast<size_t>(std::min<int64_t>(offset - end, kIoBlock)), 0);
  for (int64_t at = end; at < offset;) {
    const size_t now = static_cast<size_t>(std::min<int64_t>(offset - at, kIoBlock));
    const int put = WriteAt(file, zeros.data(), now);
    if (put < 0) return put;
    at += put;
  }
  return 0;
}

int Write(const char*, const char* buffer, size_t size, off_t offset, fuse_file_info* fi) {
  std::lock_guard<std::mutex> hold(MountDeviceLock());
  MountFile* file = FileOf(fi);
  // The host gives the offset of every write, the file's end for an appending one (a
  // partition's driver keeps no append mode of its own).
  const int moved = SeekFilling(file, offset);
  if (moved < 0) return moved;
  return WriteAt(file, buffer, size);
}

// Cuts or extends a file by its path. A shorter non-zero size rebuilds the file from
// its first bytes (the devices can only empty a file).
int TruncatePath(const char* path, off_t size) {
  iox_stat_t stat;
  const int kind = KindOf(path, &stat);
  if (kind < 0) return kind;
  if (kind == 1) return -EISDIR;
  const int64_t old = static_cast<int64_t>(stat.size | (static_cast<uint64_t>(stat.hisize) << 32));
  if (size == old) return 0;
  std::vector<char> keep;
  if (size < old && size > 0) {
    if (size > kLargestShrink) return -EFBIG;
    keep.resize(static_cast<size_t>(size));
    const int fd = iomanX_open(Device(path).c_str(), FIO_O_RDONLY);
    if (fd < 0) return -EIO;
    int got = 0;
    for (size_t done = 0; done < keep.size() && got >= 0; done += static_cast<size_t>(got)) {
      got = iomanX_read(fd, keep.data() + done, static_cast<int>(std::min<size_t>(keep.size() - done, kIoBlock)));
      if (got == 0) got = -1;
    }
    iomanX_close(fd);
    if (got < 0) return -EIO;
  }
  const int fd = iomanX_open(Device(path).c_str(), FIO_O_WRONLY | (size < old ? FIO_O_TRUNC : 0));
  if (fd < 0) return FullOrError(fd, 0, 0);
  MountFile scratch{fd, FIO_O_WRONLY, true};
  int rc = size < old ? WriteAt(&scratch, keep.data(), keep.size()) : SeekFilling(&scratch, size);
  if (rc >= 0 && size > old && VolumeSeek(*gVolume, fd, size) < 0) rc = -EIO;
  iomanX_close(fd);
  return rc < 0 ? rc : 0;
}

int Truncate(const char* path, off_t size, fuse_file_info* fi) {
  std::lock_guard<std::mutex> hold(MountDeviceLock());
  if (gVolume->readOnly) return -EROFS;
  if (size < 0) return -EINVAL;
  MountFile* file = fi != nullptr ? FileOf(fi) : nullptr;
  // An open descriptor keeps what it knows of the file: it is opened again afterwards.
  if (file != nullptr) iomanX_close(file->fd);
  const int rc = TruncatePath(path, size);
  if (file != nullptr) {
    file->fd = iomanX_open(Device(path).c_str(), file->flags);
    file->changed = true;
    if (file->fd < 0) return -EIO;
  }
  if (rc == 0 && file == nullptr) WriteBackAfterClose();
  return rc;
}

int Release(const char*, fuse_file_info* fi) {
  std::lock_guard<std::mutex> hold(MountDeviceLock());
  MountFile* file = FileOf(fi);
  if (file->fd >= 0) iomanX_close(file->fd);
  const bool changed = file->changed;
  gOpenFiles.erase(file);
  delete file;
  return changed ? WriteBackAfterClose() : 0;
}

int Fsync(const char*, int, fuse_file_info*) {
  std::lock_guard<std::mutex> hold(MountDeviceLock());
  return WriteBackNow();
}

int Unlink(const char* path) {
  std::lock_guard<std::mutex> hold(MountDeviceLock());
  if (gVolume->readOnly) return -EROFS;
  const int rc = iomanX_remove(Device(path).c_str());
  if (rc < 0) {
    const int kind = KindOf(path);
    return kind < 0 ? kind : kind == 1 ? -EISDIR : HostErrorOf(rc == -1 ? -IO_EIO : rc);
  }
  return WriteBackAfterClose();
}

// 1 when a folder holds entries besides "." and "..", 0 when not, negative for damage.
int FolderHoldsEntries(const char* path) {
  const int fd = iomanX_dopen(Device(path).c_str());
  if (fd < 0) return -EIO;
  iox_dirent_t entry;
  int rc;
  int found = 0;
  while (found == 0 && (rc = iomanX_dread(fd, &entry)) > 0)
    found = std::strcmp(entry.name, ".") != 0 && std::strcmp(entry.name, "..") != 0;
  iomanX_dclose(fd);
  return found;
}

int Mkdir(const char* path, mode_t) {
  std::lock_guard<std::mutex> hold(MountDeviceLock());
  const int refusal = NameRefusal(path);
  if (refusal != 0) return refusal;
  const int rc = iomanX_mkdir(Device(path).c_str(), 0777);
  if (rc < 0) {
    const int place = PlaceRefusal(path);
    return place != 0 ? place : FullOrError(rc, 0, kNewEntryBlocks);
  }
  return WriteBackAfterClose();
}

// Removes an empty folder (a card's own removal takes a folder's contents with it).
int RemoveEmptyFolder(const char* path) {
  const int kind = KindOf(path);
  if (kind < 0) return kind;
  if (kind == 0) return -ENOTDIR;
  if (std::strcmp(path, "/") == 0) return -EBUSY;
  const int holds = FolderHoldsEntries(path);
  if (holds != 0) return holds > 0 ? -ENOTEMPTY : holds;
  const int rc = iomanX_rmdir(Device(path).c_str());
  return rc < 0 ? HostErrorOf(rc == -1 ? -IO_EIO : rc) : 0;
}

int Rmdir(const char* path) {
  std::lock_guard<std::mutex> hold(MountDeviceLock());
  if (gVolume->readOnly) return -EROFS;
  const int rc = RemoveEmptyFolder(path);
  return rc < 0 ? rc : WriteBackAfterClose();
}

// Takes an existing target out of a rename's way, as a host rename replaces it: a file
// by a file, an empty folder by a folder.
int ClearTarget(const char* to, bool sourceIsFolder, unsigned flags) {
  const int target = KindOf(to);
  if (target < 0) return 0;
  if (flags & RENAME_NOREPLACE) return -EEXIST;
  if (target == 1 && !sourceIsFolder) return -EISDIR;
  if (target == 0 && sourceIsFolder) return -ENOTDIR;
  if (target == 1) return RemoveEmptyFolder(to);
  // A partition's rename replaces a file itself; a card's refuses a taken name.
  if (gVolume->kind == MountKind::kPartition) return 0;
  const int rc = iomanX_remove(Device(to).c_str());
  return rc < 0 ? HostErrorOf(rc == -1 ? -IO_EIO : rc) : 0;
}

int Rename(const char* from, const char* to, unsigned flags) {
  std::lock_guard<std::mutex> hold(MountDeviceLock());
  if (gVolume->readOnly) return -EROFS;
  if (flags & ~static_cast<unsigned>(RENAME_NOREPLACE)) return -EINVAL;
  const int source = KindOf(from);
  if (source < 0) return source;
  if (std::strcmp(from, to) == 0) return 0;
  const int name = VolumeNameRefusal(*gVolume, LastName(to).c_str());
  if (name != 0) return name;
  const std::string toFolder = ParentOf(to);
  if (KindOf(toFolder.c_str()) != 1) return KindOf(toFolder.c_str()) < 0 ? -ENOENT : -ENOTDIR;
  if (toFolder != ParentOf(from) && !VolumeMovesAcrossFolders(*gVolume)) return -EXDEV;
  // A folder cannot move into itself.
  const std::string inside = std::string(from) + "/";
  if (std::strncmp(to, inside.c_str(), inside.size()) == 0) return -EINVAL;
  const int cleared = ClearTarget(to, source == 1, flags);
  if (cleared < 0) return cleared;
  const int rc = iomanX_rename(Device(from).c_str(), Device(to).c_str());
  if (rc < 0) return HostErrorOf(rc == -1 ? -IO_EIO : rc);
  return WriteBackAfterClose();
}

int Utimens(const char* path, const timespec times[2], fuse_file_info*) {
  std::lock_guard<std::mutex> hold(MountDeviceLock());
  if (gVolume->readOnly) return -EROFS;
  if (std::strcmp(path, "/") == 0) return 0;  // a card's root keeps no time of its own
  if (KindOf(path) < 0) return -ENOENT;
  if (times != nullptr && times[1].tv_nsec == UTIME_OMIT) return 0;
  const int64_t when = times == nullptr || times[1].tv_nsec == UTIME_NOW ? std::time(nullptr) : times[1].tv_sec;
  iox_stat_t stat{};
  ConsoleStampOfUtc(when, stat.mtime);
  const int rc = iomanX_chstat(Device(path).c_str(), &stat, FIO_CST_MT);
  if (rc < 0) return HostErrorOf(rc == -1 ? -IO_EIO : rc);
  return WriteBackAfterClose();
}

// The devices keep no owners and no permission bits a host could use: changing them is
// accepted and changes nothing, so that copies that keep them (cp -p, rsync -a) work.
int Chmod(const char* path, mode_t, fuse_file_info*) {
  std::lock_guard<std::mutex> hold(MountDeviceLock());
  if (gVolume->readOnly) return -EROFS;
  return KindOf(path) < 0 ? -ENOENT : 0;
}

int Chown(const char* path, uid_t, gid_t, fuse_file_info*) { return Chmod(path, 0, nullptr); }

int StatFs(const char*, struct statvfs* st) {
  std::lock_guard<std::mutex> hold(MountDeviceLock());
  VolumeSpace space{};
  const int rc = VolumeSpaceOf(*gVolume, &space);
  if (rc < 0) return HostErrorOf(rc == -1 ? -IO_EIO : rc);
  std::memset(st, 0, sizeof *st);
  st->f_bsize = space.blockBytes;
  st->f_frsize = space.blockBytes;
  st->f_blocks = space.totalBlocks;
  st->f_bfree = space.freeBlocks;
  st->f_bavail = space.freeBlocks;
  st->f_namemax = gVolume->kind == MountKind::kCard ? 32 : 255;
  return 0;
}

void* Init(fuse_conn_info* conn, fuse_config* config) {
  // Reads and writes of up to 1 MiB in one request, where the host allows it.
  conn->max_write = kIoBlock;
  conn->max_readahead = kIoBlock;
  // Truncation comes with the open, not as a change of size of an open file.
  if (conn->capable & FUSE_CAP_ATOMIC_O_TRUNC) conn->want |= FUSE_CAP_ATOMIC_O_TRUNC;
  // Only this program changes the image while it is mounted (it holds the lock), so
  // what the host has read stays valid.
  config->kernel_cache = 1;
  config->entry_timeout = 1;
  config->attr_timeout = 1;
  config->negative_timeout = 0;
  return nullptr;
}

}  // namespace

void CloseOpenFiles() {
  std::lock_guard<std::mutex> hold(MountDeviceLock());
  for (MountFile* file : gOpenFiles) {
    if (file->fd >= 0) iomanX_close(file->fd);
    delete file;
  }
  gOpenFiles.clear();
}

fuse_operations MountOperations(MountedVolume* volume) {
  gVolume = volume;
  fuse_operations ops{};
  ops.init = Init;
  ops.getattr = GetAttr;
  ops.readdir = ReadDir;
  ops.open = Open;
  ops.create = Create;
  ops.read = Read;
  ops.write = Write;
  ops.truncate = Truncate;
  ops.release = Release;
  ops.fsync = Fsync;
  ops.unlink = Unlink;
  ops.mkdir = Mkdir;
  ops.rmdir = Rmdir;
  ops.rename = Rename;
  ops.utimens = Utimens;
  ops.chmod = Chmod;
  ops.chown = Chown;
  ops.statfs = StatFs;
  return ops;
}
