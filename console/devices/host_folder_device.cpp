/*
 * Serves the I/O manager's file requests with host system calls, confined to one host folder per
 * unit. AddHostFolderDevice fills a slot of a fixed table and registers a device whose operations
 * are the Host functions here. An operation that takes a path finds its slot by the device
 * pointer, has ResolveInFolder turn the console path into a host path, then makes the host call
 * and maps errno to a console code. Open and dopen leave an OpenEntry in privdata for the later
 * calls on that handle, and the matching close frees it.
 */
#include "console/devices/host_folder_device.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "console/clock.h"
#include "console/devices/card_journal.h"
#include "console/devices/host_errors.h"
#include "console/devices/image_lock.h"
#include "console/iop/iomanager.h"
#include "console/iop/iop_lock.h"
#include "console/devices/path_components.h"
#include "iop/cardimg/cardimg.h"
#include "iop/platform/iomanx.h"

namespace {

// With eight slots taken, a ninth name finds no room and AddHostFolderDevice returns -1.
constexpr int kMaxHostDevices = 8;

// A slot must keep its address while registered: the I/O manager is given a pointer to device, and
// device itself points into the strings of config.
struct HostDeviceRecord {
  bool used = false;
  HostFolderDevice config;
  iop_device_t device{};
};
HostDeviceRecord records[kMaxHostDevices];

// Matches by address, not by name, and gives null once the slot has been given up.
HostDeviceRecord* RecordOf(const iop_device_t* device) {
  for (auto& record : records)
    if (record.used && &record.device == device) return &record;
  return nullptr;
}

HostDeviceRecord* RecordNamed(const std::string& name) {
  for (auto& record : records)
    if (record.used && record.config.name == name) return &record;
  return nullptr;
}

// Gives the path with its links followed, or empty text when it cannot be resolved, as for a link
// whose target is missing.
std::string RealPathOf(const std::string& path) {
  char resolved[PATH_MAX];
  if (realpath(path.c_str(), resolved) == nullptr) return {};
  return resolved;
}

// Both paths must already be real paths. The '/' after the root matters: with root /srv/usb,
// /srv/usb/a is inside but /srv/usb2/a is not, though it begins with the same text. A root of "/"
// brings its own slash.
bool IsInside(const std::string& root, const std::string& path) {
  return path == root || (path.size() > root.size() && path.compare(0, root.size(), root) == 0 &&
                          (root.back() == '/' || path[root.size()] == '/'));
}

// Turns a path inside the device into a host path under the unit's folder, or gives
// false. Components are split at '/' and '\'; "." is dropped, ".." climbs but never above
// the folder; every existing prefix that is a symbolic link must resolve inside it.
bool ResolveInFolder(const std::string& folder, const std::string& inner, std::string* out) {
  if (folder.empty()) return false;
  std::vector<std::string> parts;
  if (!SplitInnerPath(inner, &parts)) return false;

  // The root is resolved first because link targets are compared with it as real paths; a unit
  // folder reached through a link would otherwise make its own contents look outside.
  const std::string root = RealPathOf(folder);
  if (root.empty()) return false;
  std::string path = root;
  bool checking = true;
  for (const auto& component : parts) {
    path += "/" + component;
    if (!checking) continue;
    struct stat info;
    // lstat sees the link itself where stat would follow it. A missing component is no error here,
    // since open with create, mkdir and rename need paths of entries yet to be made.
    if (lstat(path.c_str(), &info) != 0) {
      checking = false;  // the rest does not exist yet
      continue;
    }
    if (S_ISLNK(info.st_mode)) {
      // The target is only checked; the path keeps the link's own name, so remove and rename act
      // on the link and not on what it leads to.
      const std::string target = RealPathOf(path);
      if (target.empty() || !IsInside(root, target)) return false;
    }
  }
  *out = path;
  return true;
}

bool ResolveForFile(iop_file_t* file, const char* name, std::string* out) {
  HostDeviceRecord* record = RecordOf(file->device);
  if (record == nullptr || file->unit < 0 ||
      file->unit >= static_cast<int>(record->config.unitFolders.size()))
    return false;
  return ResolveInFolder(record->config.unitFolders[file->unit], name, out);
}

// Picks the code after a failed resolve: -IO_ENODEV when the unit has no folder, otherwise
// -IO_ENOENT, so a path that was refused looks like a missing entry.
int UnitError(iop_file_t* file) {
  HostDeviceRecord* record = RecordOf(file->device);
  if (record == nullptr || file->unit < 0 ||
      file->unit >= static_cast<int>(record->config.unitFolders.size()) ||
      record->config.unitFolders[file->unit].empty())
    return -IO_ENODEV;
  return -IO_ENOENT;
}

bool ReadOnly(iop_file_t* file) {
  HostDeviceRecord* record = RecordOf(file->device);
  return record != nullptr && record->config.readOnly;
}

// Writes eight bytes, the year low byte first: 2024 is 0x07E8 and gives 0xE8, 0x07, while counted
// since 1900 it is 124 and gives 0x7C, 0x00.
void PutTime(uint8_t* out, time_t when, bool yearsSince1900) {
  const ConsoleDateTime t = ConsoleJapanTime(static_cast<int64_t>(when));
  const int year = yearsSince1900 ? t.year - 1900 : t.year;
  out[0] = 0;
  out[1] = static_cast<uint8_t>(t.second);
  out[2] = static_cast<uint8_t>(t.minute);
  out[3] = static_cast<uint8_t>(t.hour);
  out[4] = static_cast<uint8_t>(t.day);
  out[5] = static_cast<uint8_t>(t.month);
  out[6] = static_cast<uint8_t>(year & 0xFF);
  out[7] = static_cast<uint8_t>((year >> 8) & 0xFF);
}

void FillStat(const HostFolderDevice& config, const struct stat& info, iox_stat_t* stat) {
  std::memset(stat, 0, sizeof *stat);
  const bool folder = S_ISDIR(info.st_mode);
  // The extended layout carries the host's permission bits; the older one gets the same read,
  // write and execute flags whatever the host's permissions are.
  if (config.extendedStat) {
    stat->mode = (folder ? FIO_S_IFDIR : FIO_S_IFREG) | (info.st_mode & 0777);
  } else {
    stat->mode = (folder ? FIO_SO_IFDIR : FIO_SO_IFREG) | FIO_SO_IROTH | FIO_SO_IWOTH |
                 FIO_SO_IXOTH;
  }
  // The size is split over two 32-bit fields: 5 GiB is 0x140000000, so hisize is 1 and size
  // 0x40000000.
  const auto size = static_cast<uint64_t>(info.st_size);
  stat->size = static_cast<uint32_t>(size & 0xFFFFFFFFu);
  stat->hisize = static_cast<uint32_t>(size >> 32);
  PutTime(stat->ctime, info.st_ctime, config.yearsSince1900);
  PutTime(stat->atime, info.st_atime, config.yearsSince1900);
  PutTime(stat->mtime, info.st_mtime, config.yearsSince1900);
  // The file's identity on the host (inode and file system), so that drivers can tell
  // one file reached through two spellings or two devices.
  const auto inode = static_cast<uint64_t>(info.st_ino);
  stat->private_0 = static_cast<uint32_t>(inode & 0xFFFFFFFFu);
  stat->private_1 = static_cast<uint32_t>(inode >> 32);
  stat->private_2 = static_cast<uint32_t>(info.st_dev);
}

// An open folder (dir) or file (fd), with its host path (the rename request needs it).
struct OpenEntry {
  // Just one of the two is in use: HostOpen stores a null dir, HostDopen an fd of -1.
  DIR* dir;
  int fd;
  std::string path;
};

// The host driver's rename request on an open file or folder: the argument is the
// entry's new path ("host:FOLDER\\NEW"). An existing entry of the new name is not replaced.
constexpr int kHostRenameRequest = static_cast<int>(0xFEEDC0DE);

int HostInit(iop_device_t*) { return 0; }
int HostDeinit(iop_device_t*) { return 0; }

int HostOpen(iop_file_t* file, const char* name, int flags, int mode) {
  std::string path;
  if (!ResolveForFile(file, name, &path)) return UnitError(file);
  // Creating or truncating counts as writing even with read-only access, since either changes the
  // folder or the file.
  const bool writes = (flags & FIO_O_WRONLY) != 0 || (flags & (FIO_O_CREAT | FIO_O_TRUNC)) != 0;
  if (writes && ReadOnly(file)) return -IO_EROFS;
  int hostFlags = 0;
  switch (flags & FIO_O_RDWR) {
    case FIO_O_WRONLY: hostFlags = O_WRONLY; break;
    case FIO_O_RDWR: hostFlags = O_RDWR; break;
    default: hostFlags = O_RDONLY; break;
  }
  if (flags & FIO_O_CREAT) hostFlags |= O_CREAT;
  if (flags & FIO_O_TRUNC) hostFlags |= O_TRUNC;
  if (flags & FIO_O_APPEND) hostFlags |= O_APPEND;
  if (flags & FIO_O_EXCL) hostFlags |= O_EXCL;
  struct stat info;
  // The host lets a folder be opened for reading, so folders are turned away here; they go through
  // HostDopen.
  if (stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode)) return -IO_EISDIR;
  // A mode without permission bits, such as 0, becomes 0644, so that a new file does not end up
  // unreadable to its owner.
  const int fd = ::open(path.c_str(), hostFlags | O_CLOEXEC, (mode & 0777) ? (mode & 0777) : 0644);
  if (fd < 0) return ConsoleErrorFromErrno(errno);
  file->privdata = new OpenEntry{nullptr, fd, path};
  return 0;
}

int HostFd(iop_file_t* file) { return static_cast<OpenEntry*>(file->privdata)->fd; }

int HostClose(iop_file_t* file) {
  auto* open = static_cast<OpenEntry*>(file->privdata);
  // The result is taken before the entry is freed, and the entry is freed even when close fails,
  // so the handle is finished either way.
  const int result = ::close(open->fd) == 0 ? 0 : ConsoleErrorFromErrno(errno);
  delete open;
  file->privdata = nullptr;
  return result;
}

int HostRead(iop_file_t* file, void* buf, int size) {
  const ssize_t got = ::read(HostFd(file), buf, static_cast<size_t>(size));
  return got < 0 ? ConsoleErrorFromErrno(errno) : static_cast<int>(got);
}

int HostWrite(iop_file_t* file, void* buf, int size) {
  if (ReadOnly(file)) return -IO_EROFS;
  // The count may be smaller than size; it is handed back as it is, without a retry for the rest.
  const ssize_t put = ::write(HostFd(file), buf, static_cast<size_t>(size));
  return put < 0 ? ConsoleErrorFromErrno(errno) : static_cast<int>(put);
}

int64_t HostLseek64(iop_file_t* file, int64_t offset, int whence) {
  // A whence other than current or end counts from the start of the file.
  const int hostWhence = whence == FIO_SEEK_CUR ? SEEK_CUR : whence == FIO_SEEK_END ? SEEK_END : SEEK_SET;
  const off_t at = ::lseek(HostFd(file), static_cast<off_t>(offset), hostWhence);
  return at < 0 ? ConsoleErrorFromErrno(errno) : static_cast<int64_t>(at);
}

int HostLseek(iop_file_t* file, int offset, int whence) {
  const int64_t at = HostLseek64(file, offset, whence);
  // An offset of 3 GiB does not fit a 32-bit int and would come out negative, like an error code.
  // Errors from HostLseek64 are already negative and pass through.
  if (at > INT32_MAX) return -IO_EFBIG;
  return static_cast<int>(at);
}

int HostRemove(iop_file_t* file, const char* name) {
  std::string path;
  if (!ResolveForFile(file, name, &path)) return UnitError(file);
  if (ReadOnly(file)) return -IO_EROFS;
  struct stat info;
  // lstat judges the entry itself, so a link to a folder is unlinked and the folder it leads to
  // stays.
  if (lstat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode)) return -IO_EISDIR;
  return ::unlink(path.c_str()) == 0 ? 0 : ConsoleErrorFromErrno(errno);
}

int HostMkdir(iop_file_t* file, const char* name, int) {
  std::string path;
  if (!ResolveForFile(file, name, &path)) return UnitError(file);
  if (ReadOnly(file)) return -IO_EROFS;
  return ::mkdir(path.c_str(), 0777) == 0 ? 0 : ConsoleErrorFromErrno(errno);
}

int HostRmdir(iop_file_t* file, const char* name) {
  std::string path;
  if (!ResolveForFile(file, name, &path)) return UnitError(file);
  if (ReadOnly(file)) return -IO_EROFS;
  HostDeviceRecord* record = RecordOf(file->device);
  // Real paths are compared because the unit's folder can be named in several ways, such as an
  // empty path or "A/..".
  if (record != nullptr && RealPathOf(path) == RealPathOf(record->config.unitFolders[file->unit]))
    return -IO_EBUSY;  // the unit's own folder stays
  return ::rmdir(path.c_str()) == 0 ? 0 : ConsoleErrorFromErrno(errno);
}

int HostDopen(iop_file_t* file, const char* name) {
  std::string path;
  if (!ResolveForFile(file, name, &path)) return UnitError(file);
  DIR* dir = ::opendir(path.c_str());
  if (dir == nullptr) return ConsoleErrorFromErrno(errno);
  file->privdata = new OpenEntry{dir, -1, path};
  return 0;
}

int HostDclose(iop_file_t* file) {
  auto* folder = static_cast<OpenEntry*>(file->privdata);
  if (folder == nullptr) return -IO_EBADF;
  ::closedir(folder->dir);
  delete folder;
  file->privdata = nullptr;
  return 0;
}

// Gives 1 with an entry filled, 0 at the end of the folder or a negative code. Entries that cannot
// be shown are passed over, so one call may read several from the host.
int HostDread(iop_file_t* file, iox_dirent_t* entry) {
  auto* folder = static_cast<OpenEntry*>(file->privdata);
  HostDeviceRecord* record = RecordOf(file->device);
  if (folder == nullptr || record == nullptr) return -IO_EBADF;
  for (;;) {
    // readdir returns null both at the end and on failure, and only errno tells them apart; it is
    // cleared each time round because the calls below may have set it.
    errno = 0;
    struct dirent* next = ::readdir(folder->dir);
    if (next == nullptr) return errno == 0 ? 0 : ConsoleErrorFromErrno(errno);
    const size_t length = std::strlen(next->d_name);
    // Names of exactly the buffer's size are skipped too, as the copy below needs room for the
    // closing zero.
    if (length >= sizeof entry->name) continue;  // a name the console could not hold
    const std::string path = folder->path + "/" + next->d_name;
    struct stat link;
    if (lstat(path.c_str(), &link) != 0) continue;
    if (S_ISLNK(link.st_mode)) {
      const std::string target = RealPathOf(path);
      // The same confinement as in ResolveInFolder, so a listing does not show links that an open
      // would refuse.
      const std::string root = RealPathOf(record->config.unitFolders[file->unit]);
      if (target.empty() || !IsInside(root, target)) continue;  // leads outside the folder
    }
    struct stat info;
    // stat follows the link, so a link that stays inside is listed with the type and size of its
    // target.
    if (stat(path.c_str(), &info) != 0) continue;
    if (!S_ISDIR(info.st_mode) && !S_ISREG(info.st_mode)) continue;
    FillStat(record->config, info, &entry->stat);
    std::memcpy(entry->name, next->d_name, length + 1);
    return 1;
  }
}

int HostGetstat(iop_file_t* file, const char* name, iox_stat_t* stat) {
  std::string path;
  if (!ResolveForFile(file, name, &path)) return UnitError(file);
  struct stat info;
  if (::stat(path.c_str(), &info) != 0) return ConsoleErrorFromErrno(errno);
  FillStat(RecordOf(file->device)->config, info, stat);
  return 0;
}

// Changes nothing on the host: the status passed in is ignored, and success means only that the
// entry exists.
int HostChstat(iop_file_t* file, const char* name, iox_stat_t*, unsigned int) {
  std::string path;
  if (!ResolveForFile(file, name, &path)) return UnitError(file);
  if (ReadOnly(file)) return -IO_EROFS;
  struct stat info;
  return ::stat(path.c_str(), &info) == 0 ? 0 : ConsoleErrorFromErrno(errno);
}

int HostIoctl(iop_file_t* file, int cmd, void* data) {
  if (cmd != kHostRenameRequest || data == nullptr) return -IO_EINVAL;
  if (ReadOnly(file)) return -IO_EROFS;
  const std::string& from = static_cast<OpenEntry*>(file->privdata)->path;
  const char* newPath = static_cast<const char*>(data);
  const char* colon = std::strchr(newPath, ':');
  std::string to;
  // The new path may come with its device name, which is cut at the first ':'. What remains is
  // resolved in the unit of the open entry, so the request cannot move it to another unit.
  if (!ResolveForFile(file, colon == nullptr ? newPath : colon + 1, &to)) return UnitError(file);
  struct stat info;
  // lstat also finds a link whose target is missing, so such a name counts as taken.
  if (::lstat(to.c_str(), &info) == 0) return -IO_EEXIST;
  return ::rename(from.c_str(), to.c_str()) == 0 ? 0 : ConsoleErrorFromErrno(errno);
}

int HostRename(iop_file_t* file, const char* oldName, const char* newName) {
  std::string from;
  std::string to;
  if (!ResolveForFile(file, oldName, &from) || !ResolveForFile(file, newName, &to))
    return UnitError(file);
  if (ReadOnly(file)) return -IO_EROFS;
  // Unlike the rename request in HostIoctl, there is no look for an existing entry here: the
  // host's rename replaces a file of the new name.
  return ::rename(from.c_str(), to.c_str()) == 0 ? 0 : ConsoleErrorFromErrno(errno);
}

// The card-image device's lock request on the file it mounts; a writer also finds the
// image whole.
int HostIoctl2(iop_file_t* file, int cmd, void* arg, unsigned int length, void*, unsigned int) {
  // The argument is one int, nonzero for an exclusive lock. The lock sits on the open file, so it
  // lasts until HostClose.
  if (cmd != kImageLockRequest || arg == nullptr || length < sizeof(int)) return -IO_EINVAL;
  int exclusive = 0;
  std::memcpy(&exclusive, arg, sizeof exclusive);
  const int rc = TakeImageLock(HostFd(file), exclusive ? ImageLockKind::kExclusive : ImageLockKind::kShared);
  // A card-tool change interrupted earlier is rolled back before the card is used.
  if (rc == 0 && exclusive) RecoverCardJournal(HostFd(file), static_cast<OpenEntry*>(file->privdata)->path);
  return rc;
}

// Makes what was written to a file reach the host's disk.
int HostSync(iop_file_t* file, const char* name, int) {
  // The I/O manager hands on the whole path given, device name included.
  const char* colon = std::strchr(name, ':');
  std::string path;
  if (!ResolveForFile(file, colon == nullptr ? name : colon + 1, &path)) return UnitError(file);
  // A descriptor opened for reading is enough, as fsync flushes the file's data whichever
  // descriptor wrote it.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return ConsoleErrorFromErrno(errno);
  const int rc = ::fsync(fd) == 0 ? 0 : ConsoleErrorFromErrno(errno);
  ::close(fd);
  return rc;
}

// Entries are matched by position, so their order must follow iop_device_ops_t; nullptr marks an
// operation this device does not have, such as format in third place.
iop_device_ops_t hostOps = {
    HostInit,   HostDeinit, nullptr,     HostOpen,    HostClose,  HostRead,   HostWrite,
    HostLseek,  HostIoctl,  HostRemove,  HostMkdir,   HostRmdir,  HostDopen,  HostDclose,
    HostDread,  HostGetstat, HostChstat, HostRename,  nullptr,    HostSync,   nullptr,
    nullptr,    HostLseek64, nullptr,    nullptr,     nullptr,    HostIoctl2,
};

}  // namespace

int AddHostFolderDevice(const HostFolderDevice& config) {
  IopLockGuard lock;
  // The old device is taken out before a slot is looked for, so replacing a name works even with
  // the table full. A device of that name registered by other code is removed as well.
  if (HostDeviceRecord* old = RecordNamed(config.name)) {
    DelDrv(old->config.name.c_str());
    old->used = false;
  } else if (iomanX_GetDevice(config.name.c_str()) != nullptr) {
    DelDrv(config.name.c_str());
  }
  for (auto& record : records) {
    if (record.used) continue;
    record.used = true;
    record.config = config;
    // The name and description pointers lead into the slot's own copy of the config, not the
    // caller's, so they hold after this call returns.
    record.device.name = record.config.name.c_str();
    record.device.type = IOP_DT_FS | (config.extendedStat ? IOP_DT_FSEXT : 0);
    record.device.version = 1;
    record.device.desc = record.config.description.c_str();
    record.device.ops = &hostOps;
    if (AddDrv(&record.device) < 0) {
      record.used = false;
      return -1;
    }
    return 0;
  }
  return -1;
}

std::string HostPathOfDevicePath(const std::string& devicePath) {
  IopLockGuard lock;
  DevicePath path;
  if (!ParseDevicePath(devicePath.c_str(), &path)) return {};
  HostDeviceRecord* record = RecordNamed(path.device);
  // Other code may since have registered its own device under this name; the slot is used only if
  // the I/O manager still holds this very device.
  if (record == nullptr || iomanX_GetDevice(path.device.c_str()) != &record->device) return {};
  if (path.unit < 0 || path.unit >= static_cast<int>(record->config.unitFolders.size())) return {};
  std::string out;
  if (!ResolveInFolder(record->config.unitFolders[path.unit], path.rest, &out)) return {};
  return out;
}

bool ResolveHostFolderPath(const std::string& folder, const std::string& inner, std::string* out) {
  return ResolveInFolder(folder, inner, out);
}

void FillHostFolderStat(const HostFolderDevice& config, const struct stat& info, iox_stat_t* stat) {
  FillStat(config, info, stat);
}
