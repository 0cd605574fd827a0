/*
 * Carries out the file operations of the "pfs" device on ordinary host files, one host folder for
 * each disk partition. PfsDriverEntry registers the device; PfsMountOp then ties a unit to a
 * partition, and the later calls turn names into host paths through that unit's entry in the
 * mounts table. Space is simulated: a mount has a fixed number of zones and a running count of
 * those in use, which each creating, writing or removing call must keep in step with the host
 * files. PartitionChanged, called by the partition driver, moves or deletes the folders and marks
 * live mounts whose partition has vanished.
 */
#include "console/pfs_standin.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

#include "console/ata_disk.h"
#include "console/host_errors.h"
#include "console/host_folder_device.h"
#include "console/iomanager.h"
#include "iop/apadisk/apadisk.h"
#include "iop/platform/iomanx.h"
#include "iop/platform/loadcore.h"

namespace {

constexpr int kUnits = 4;
// 8192 sectors of 512 bytes are 4 MB, or 512 zones, which PfsMountOp takes off the capacity once
// for each mount.
constexpr uint32_t kReservedSectors = 8192;  // header and reserved area before the file system

// One unit's slot. A slot with used and gone both set answers file calls with -IO_ENODEV but stays
// taken until PfsUmount clears it.
struct PfsMount {
  bool used = false;
  bool readOnly = false;
  bool gone = false;  // the partition was removed while mounted
  int hddUnit = 0;
  std::string partition;
  std::string folder;
  uint64_t totalZones = 0;
  // Counted from the folder at mount time and adjusted by differences afterwards, so a host file
  // changed outside the driver is not seen until the next mount.
  uint64_t usedZones = 0;
};

// What an open descriptor's privdata points to. Exactly one of fd and dir is in use; PfsOpenOp and
// PfsDopen allocate it and PfsClose frees it.
struct PfsOpen {
  int unit;
  int fd;     // file, or -1
  DIR* dir;   // folder, or null
  std::string path;
};

PfsMount mounts[kUnits];
int maxMounts = 1;
// Files and folders open on all units share this one limit, counted in openCount.
int maxOpen = 1;
int openCount = 0;

// Status in the extended layout; the creation time is the host file's birth time where
// the host file system keeps one (its change time otherwise).
void FillStat(const std::string& path, struct stat info, iox_stat_t* stat) {
  struct statx extended {};
  // The call can succeed without a birth time, so the mask has to be checked as well before the
  // field is used.
  if (statx(AT_FDCWD, path.c_str(), AT_SYMLINK_NOFOLLOW, STATX_BTIME, &extended) == 0 &&
      (extended.stx_mask & STATX_BTIME)) {
    // info is a by-value copy, so overwriting its change time leaves the caller's structure alone.
    info.st_ctim.tv_sec = extended.stx_btime.tv_sec;
    info.st_ctim.tv_nsec = extended.stx_btime.tv_nsec;
  }
  HostFolderDevice layout;
  layout.extendedStat = true;
  FillHostFolderStat(layout, info, stat);
}

// Data zones rounded up, plus one for the file itself: 20000 bytes take 3 + 1 = 4 zones, and an
// empty file takes 1.
uint64_t ZonesOf(uint64_t bytes) { return 1 + (bytes + kPfsZoneSize - 1) / kPfsZoneSize; }

// Partition names may hold any character; folder names keep letters, digits and a few
// marks, the rest (and a leading '.') as %XX.
std::string FolderName(const std::string& partition) {
  std::string out;
  for (size_t i = 0; i < partition.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(partition[i]);
    // '%' is not in the plain set, so it is escaped too and two different names cannot give the
    // same folder. '/' becomes %2F, and ".." becomes "%2E.", so a name cannot lead out of the
    // root.
    const bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                       std::strchr("+-_ ,()", c) != nullptr || (c == '.' && i > 0);
    if (plain) {
      out += static_cast<char>(c);
    } else {
      // Room for '%', two hex digits and the terminator.
      char escaped[4];
      std::snprintf(escaped, sizeof escaped, "%%%02X", c);
      out += escaped;
    }
  }
  return out;
}

// Empty when the unit has no image path; callers test for that before they build or delete paths
// from it.
std::string PartitionsRoot(int hddUnit) {
  const std::string image = AtaImagePath(hddUnit);
  return image.empty() ? std::string() : image + ".pfs";
}

std::string FolderOf(int hddUnit, const std::string& partition) {
  const std::string root = PartitionsRoot(hddUnit);
  return root.empty() ? std::string() : root + "/" + FolderName(partition);
}

// FolderName turns '@' into %40, so no partition's folder can have the name of another one's
// record.
std::string RecordOf(const std::string& folder) { return folder + "@"; }

// A missing file reads as empty text, which never equals an identity. Only the first 256 bytes are
// read, enough because ProbePartition's identity is below 64.
std::string ReadText(const std::string& path) {
  std::string text;
  if (std::FILE* file = std::fopen(path.c_str(), "r")) {
    char buffer[256];
    const size_t got = std::fread(buffer, 1, sizeof buffer, file);
    text.assign(buffer, got);
    std::fclose(file);
  }
  return text;
}

bool WriteText(const std::string& path, const std::string& text) {
  std::FILE* file = std::fopen(path.c_str(), "w");
  if (file == nullptr) return false;
  const bool ok = std::fwrite(text.data(), 1, text.size(), file) == text.size();
  // fclose comes first so that the file is closed even after a short write; it can also report a
  // failure of the buffered data.
  return std::fclose(file) == 0 && ok;
}

// Errors are dropped on purpose: a folder or record that does not exist is an ordinary case here.
void RemoveFolder(const std::string& folder) {
  std::error_code ignored;
  std::filesystem::remove_all(folder, ignored);
  std::filesystem::remove(RecordOf(folder), ignored);
}

// Counts everything below the folder but not the folder itself, so an empty partition uses 0
// zones. Symbolic links take none, as PfsDread does not list them either.
uint64_t ZonesUsed(const std::string& folder) {
  uint64_t zones = 0;
  std::error_code error;
  for (auto it = std::filesystem::recursive_directory_iterator(folder, error);
       !error && it != std::filesystem::recursive_directory_iterator(); it.increment(error)) {
    std::error_code ignored;
    if (it->is_symlink(ignored)) continue;
    zones += it->is_regular_file(ignored) ? ZonesOf(it->file_size(ignored)) : 1;
  }
  return zones;
}

// The partition as the disk reports it: identity text and size in sectors.
int ProbePartition(const std::string& device, std::string* identity, uint64_t* sectors) {
  iox_stat_t stat;
  const int rc = iomanX_getstat(device.c_str(), &stat);
  if (rc < 0) return rc;
  if (stat.mode != 0x0100) return -IO_EINVAL;  // no file system of this kind on it
  char text[64];
  // The start sector and creation time together tell apart two partitions that had the same name
  // at different times. The size below is a 64-bit byte count in two halves turned into 512-byte
  // sectors: one unit of hisize is 4 GB, or 2^23 sectors.
  std::snprintf(text, sizeof text, "start %u created %02x%02x%02x%02x%02x%02x%02x\n", stat.private_5,
                stat.ctime[1], stat.ctime[2], stat.ctime[3], stat.ctime[4], stat.ctime[5],
                stat.ctime[6], stat.ctime[7]);
  *identity = text;
  *sectors = (static_cast<uint64_t>(stat.hisize) << 23) | (stat.size >> 9);
  // Adds up the main partition (index 0) and its sub-partitions (1 to nsub). If the open or the
  // queries fail, total stays 0 and the size from getstat stands.
  const int fd = iomanX_open(device.c_str(), FIO_O_RDONLY);
  if (fd >= 0) {
    const int nsub = iomanX_ioctl2(fd, 0x6803, nullptr, 0, nullptr, 0);
    uint64_t total = 0;
    for (int index = 0; index <= nsub; ++index) {
      uint8_t arg[4] = {static_cast<uint8_t>(index), 0, 0, 0};
      const int length = iomanX_ioctl2(fd, 0x6833, arg, sizeof arg, nullptr, 0);
      if (length > 0) total += static_cast<uint64_t>(length);
    }
    iomanX_close(fd);
    if (total > 0) *sectors = total;
  }
  return 0;
}

// Gives the partition its folder: the one it had, or a new empty one when the folder
// belongs to an earlier partition of the same name.
int PrepareFolder(int hddUnit, const std::string& partition, const std::string& identity,
                  bool fresh, std::string* folder) {
  const std::string root = PartitionsRoot(hddUnit);
  if (root.empty()) return -IO_ENODEV;
  // The result is ignored because the root usually exists already; a real failure shows when the
  // folder inside it cannot be made.
  mkdir(root.c_str(), 0777);
  *folder = FolderOf(hddUnit, partition);
  // A folder without a record is cleared as well, since its empty text does not match. Removal
  // takes the old record along, so an old identity cannot outlive the files it described.
  if (fresh || ReadText(RecordOf(*folder)) != identity) RemoveFolder(*folder);
  struct stat info;
  if (stat(folder->c_str(), &info) != 0 && mkdir(folder->c_str(), 0777) != 0)
    return ConsoleErrorFromErrno(errno);
  // Written last, once the folder exists. Without it the next mount would find no match and empty
  // the folder.
  return WriteText(RecordOf(*folder), identity) ? 0 : -IO_EIO;
}

// The outputs are set only on success. A device name without a partition, such as "hdd0:", is
// refused.
bool ParsePartitionDevice(const char* devname, int* hddUnit, std::string* partition) {
  DevicePath path;
  if (devname == nullptr || !ParseDevicePath(devname, &path) || path.device != "hdd" || path.rest.empty())
    return false;
  *hddUnit = path.unit;
  *partition = path.rest;
  return true;
}

// The common gate for file calls: null for a unit out of range, not mounted, or whose partition is
// gone. Callers turn null into -IO_ENODEV.
PfsMount* MountOf(iop_file_t* file) {
  if (file->unit < 0 || file->unit >= kUnits) return nullptr;
  PfsMount& mount = mounts[file->unit];
  return mount.used && !mount.gone ? &mount : nullptr;
}

// Tells a missing mount (-IO_ENODEV) from a name that has no place in the folder (-IO_ENOENT).
// Success says nothing about whether the file exists.
int Resolve(iop_file_t* file, const char* name, std::string* path) {
  PfsMount* mount = MountOf(file);
  if (mount == nullptr) return -IO_ENODEV;
  return ResolveHostFolderPath(mount->folder, name, path) ? 0 : -IO_ENOENT;
}

int Writable(iop_file_t* file) {
  PfsMount* mount = MountOf(file);
  if (mount == nullptr) return -IO_ENODEV;
  return mount->readOnly ? -IO_EROFS : 0;
}

// A missing path gives 0, so "minus before, plus after" works for creation and removal alike. A
// folder counts 1 for itself, without its contents.
uint64_t FileZones(const std::string& path) {
  struct stat info;
  if (lstat(path.c_str(), &info) != 0) return 0;
  return S_ISREG(info.st_mode) ? ZonesOf(static_cast<uint64_t>(info.st_size)) : S_ISDIR(info.st_mode) ? 1 : 0;
}

PfsOpen* OpenOf(iop_file_t* file) { return static_cast<PfsOpen*>(file->privdata); }

// Device operations.

int PfsInit(iop_device_t*) { return 0; }
int PfsDeinit(iop_device_t*) { return 0; }

int PfsFormat(iop_file_t*, const char*, const char* blockdev, void*, int) {
  int hddUnit = 0;
  std::string partition;
  if (!ParsePartitionDevice(blockdev, &hddUnit, &partition)) return -IO_EINVAL;
  // Any slot still holding the partition blocks the format, even one marked gone, because the
  // folder is about to be emptied under it.
  for (const PfsMount& mount : mounts)
    if (mount.used && mount.hddUnit == hddUnit && mount.partition == partition) return -IO_EBUSY;
  std::string identity, folder;
  uint64_t sectors = 0;
  const int rc = ProbePartition(blockdev, &identity, &sectors);
  if (rc < 0) return rc;
  return PrepareFolder(hddUnit, partition, identity, true, &folder);
}

int PfsMountOp(iop_file_t* file, const char*, const char* devname, int flag, void*, int) {
  if (file->unit < 0 || file->unit >= maxMounts) return -IO_ENODEV;
  PfsMount& mount = mounts[file->unit];
  // A slot marked gone is busy too; it must be unmounted before the unit can be used again.
  if (mount.used) return -IO_EBUSY;
  int hddUnit = 0;
  std::string partition;
  if (!ParsePartitionDevice(devname, &hddUnit, &partition)) return -IO_ENODEV;
  // Two live mounts of one partition would each keep their own zone count over the same files.
  // Mounts marked gone are passed over, so a partition made again under an old name can be mounted
  // on another unit.
  for (const PfsMount& other : mounts)
    if (other.used && !other.gone && other.hddUnit == hddUnit && other.partition == partition)
      return -IO_EBUSY;
  std::string identity, folder;
  uint64_t sectors = 0;
  // Probed before any host folder is touched, so a partition that does not exist leaves nothing
  // behind.
  int rc = ProbePartition(devname, &identity, &sectors);
  if (rc < 0) return rc;
  rc = PrepareFolder(hddUnit, partition, identity, false, &folder);
  if (rc < 0) return rc;
  mount = PfsMount{};
  mount.used = true;
  mount.readOnly = (flag & kPfsMountReadOnly) != 0;
  mount.hddUnit = hddUnit;
  mount.partition = partition;
  mount.folder = folder;
  // The comparison keeps the unsigned subtraction from wrapping on a tiny partition. For 128 MB:
  // (262144 - 8192) * 512 / 8192 = 15872 zones. The figure is fixed here, so a sub-partition added
  // later counts from the next mount.
  mount.totalZones = sectors > kReservedSectors ? (sectors - kReservedSectors) * 512 / kPfsZoneSize : 0;
  mount.usedZones = ZonesUsed(folder);
  return 0;
}

int PfsUmount(iop_file_t* file, const char*) {
  if (file->unit < 0 || file->unit >= kUnits || !mounts[file->unit].used) return -IO_ENODEV;
  mounts[file->unit] = PfsMount{};
  return 0;
}

int PfsOpenOp(iop_file_t* file, const char* name, int flags, int mode) {
  std::string path;
  int rc = Resolve(file, name, &path);
  if (rc < 0) return rc;
  // FIO_O_RDWR includes the FIO_O_WRONLY bit, so read-write opens are caught as well. Creating or
  // truncating changes the partition even with read-only access.
  const bool writes = (flags & FIO_O_WRONLY) != 0 || (flags & (FIO_O_CREAT | FIO_O_TRUNC)) != 0;
  if (writes && (rc = Writable(file)) < 0) return rc;
  if (openCount >= maxOpen) return -IO_EMFILE;
  struct stat info;
  const bool exists = stat(path.c_str(), &info) == 0;
  if (exists && S_ISDIR(info.st_mode)) return -IO_EISDIR;
  PfsMount& mount = mounts[file->unit];
  const uint64_t before = exists ? FileZones(path) : 0;
  // A new empty file already takes one zone, so it needs room before a byte is written.
  if (!exists && (flags & FIO_O_CREAT) && mount.usedZones + 1 > mount.totalZones) return -IO_ENOSPC;
  // Both bits are tested first; testing FIO_O_WRONLY alone first would turn read-write opens into
  // write-only ones.
  int hostFlags = (flags & FIO_O_RDWR) == FIO_O_RDWR ? O_RDWR : (flags & FIO_O_WRONLY) ? O_WRONLY : O_RDONLY;
  if (flags & FIO_O_CREAT) hostFlags |= O_CREAT;
  if (flags & FIO_O_TRUNC) hostFlags |= O_TRUNC;
  if (flags & FIO_O_APPEND) hostFlags |= O_APPEND;
  if (flags & FIO_O_EXCL) hostFlags |= O_EXCL;
  // O_NOFOLLOW refuses a symbolic link as the last part of the path. When the caller gives no
  // permission bits, 0644 applies, so that the host file can be opened again.
  const int fd = ::open(path.c_str(), hostFlags | O_CLOEXEC | O_NOFOLLOW, (mode & 0777) ? (mode & 0777) : 0644);
  if (fd < 0) return ConsoleErrorFromErrno(errno);
  // Covers creation (0 to 1 zone) and truncation: cutting a 20000-byte file to nothing goes from 4
  // zones to 1 and gives back 3.
  mount.usedZones = mount.usedZones - before + FileZones(path);
  file->privdata = new PfsOpen{file->unit, fd, nullptr, path};
  ++openCount;
  return 0;
}

// Serves files and folders alike. The mount is not consulted, so a descriptor can still be closed,
// and its openCount place freed, after the partition was removed or unmounted.
int PfsClose(iop_file_t* file) {
  PfsOpen* open = OpenOf(file);
  if (open == nullptr) return -IO_EBADF;
  if (open->fd >= 0) ::close(open->fd);
  if (open->dir != nullptr) ::closedir(open->dir);
  delete open;
  file->privdata = nullptr;
  --openCount;
  return 0;
}

int PfsRead(iop_file_t* file, void* buf, int size) {
  PfsOpen* open = OpenOf(file);
  if (open == nullptr || open->fd < 0) return -IO_EBADF;
  // The host descriptor stays readable after its file is deleted, so a removed partition has to be
  // noticed here.
  if (MountOf(file) == nullptr) return -IO_ENODEV;
  const ssize_t got = ::read(open->fd, buf, static_cast<size_t>(size));
  return got < 0 ? ConsoleErrorFromErrno(errno) : static_cast<int>(got);
}

// A write that would take more zones than the partition has left is refused whole.
int PfsWrite(iop_file_t* file, void* buf, int size) {
  PfsOpen* open = OpenOf(file);
  if (open == nullptr || open->fd < 0) return -IO_EBADF;
  int rc = Writable(file);
  if (rc < 0) return rc;
  PfsMount& mount = mounts[file->unit];
  struct stat info;
  if (fstat(open->fd, &info) != 0) return ConsoleErrorFromErrno(errno);
  const off_t at = lseek(open->fd, 0, SEEK_CUR);
  const uint64_t oldSize = static_cast<uint64_t>(info.st_size);
  // A gap left by seeking past the end counts as used, because the host size includes it.
  const uint64_t end = static_cast<uint64_t>(at < 0 ? 0 : at) + static_cast<uint64_t>(size);
  const uint64_t newSize = end > oldSize ? end : oldSize;
  // Only growth needs room. With 8000 bytes in the file and 500 more written at its end, the size
  // goes to 8500, the zones from 2 to 3, and grow is 1; overwriting inside the file gives 0.
  const uint64_t grow = ZonesOf(newSize) - ZonesOf(oldSize);
  if (mount.usedZones + grow > mount.totalZones) return -IO_ENOSPC;
  const ssize_t put = ::write(open->fd, buf, static_cast<size_t>(size));
  if (put < 0) return ConsoleErrorFromErrno(errno);
  // Counted again from the real size, since the host may have written less than was asked.
  if (fstat(open->fd, &info) == 0)
    mount.usedZones = mount.usedZones - ZonesOf(oldSize) + ZonesOf(static_cast<uint64_t>(info.st_size));
  return static_cast<int>(put);
}

int64_t PfsLseek64(iop_file_t* file, int64_t offset, int whence) {
  PfsOpen* open = OpenOf(file);
  if (open == nullptr || open->fd < 0) return -IO_EBADF;
  // Any other whence value is taken as a seek from the start.
  const int hostWhence = whence == FIO_SEEK_CUR ? SEEK_CUR : whence == FIO_SEEK_END ? SEEK_END : SEEK_SET;
  const off_t at = ::lseek(open->fd, static_cast<off_t>(offset), hostWhence);
  return at < 0 ? ConsoleErrorFromErrno(errno) : static_cast<int64_t>(at);
}

int PfsLseek(iop_file_t* file, int offset, int whence) {
  const int64_t at = PfsLseek64(file, offset, whence);
  // Error codes are negative, so they pass the comparison and come back unchanged.
  return at > INT32_MAX ? -IO_EFBIG : static_cast<int>(at);
}

// Removal, folders and renames change the zone count by what they take away or add.
int ChangePath(iop_file_t* file, const char* name, int (*change)(const std::string&)) {
  std::string path;
  int rc = Resolve(file, name, &path);
  if (rc < 0 || (rc = Writable(file)) < 0) return rc;
  if (path == mounts[file->unit].folder) return -IO_EBUSY;  // the partition's root stays
  // Measured around the change and booked only if it succeeded: a new folder goes from 0 to 1, a
  // removed 20000-byte file from 4 to 0.
  const uint64_t before = FileZones(path);
  rc = change(path);
  if (rc == 0) mounts[file->unit].usedZones = mounts[file->unit].usedZones - before + FileZones(path);
  return rc;
}

int PfsRemove(iop_file_t* file, const char* name) {
  return ChangePath(file, name, [](const std::string& path) {
    struct stat info;
    // Tested first so that a folder gives -IO_EISDIR whatever error the host's unlink would report
    // for it.
    if (lstat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode)) return -IO_EISDIR;
    return ::unlink(path.c_str()) == 0 ? 0 : ConsoleErrorFromErrno(errno);
  });
}

int PfsMkdir(iop_file_t* file, const char* name, int) {
  PfsMount* mount = MountOf(file);
  // A missing mount is let through here, as ChangePath answers it with -IO_ENODEV.
  if (mount != nullptr && mount->usedZones + 1 > mount->totalZones) return -IO_ENOSPC;
  return ChangePath(file, name, [](const std::string& path) {
    return ::mkdir(path.c_str(), 0777) == 0 ? 0 : ConsoleErrorFromErrno(errno);
  });
}

// The host refuses to remove a folder that is not empty, so the one zone of the folder itself is
// all there is to give back.
int PfsRmdir(iop_file_t* file, const char* name) {
  return ChangePath(file, name, [](const std::string& path) {
    return ::rmdir(path.c_str()) == 0 ? 0 : ConsoleErrorFromErrno(errno);
  });
}

int PfsDopen(iop_file_t* file, const char* name) {
  std::string path;
  const int rc = Resolve(file, name, &path);
  if (rc < 0) return rc;
  if (openCount >= maxOpen) return -IO_EMFILE;
  DIR* dir = ::opendir(path.c_str());
  if (dir == nullptr) return ConsoleErrorFromErrno(errno);
  file->privdata = new PfsOpen{file->unit, -1, dir, path};
  ++openCount;
  return 0;
}

int PfsDread(iop_file_t* file, iox_dirent_t* entry) {
  PfsOpen* open = OpenOf(file);
  if (open == nullptr || open->dir == nullptr) return -IO_EBADF;
  for (;;) {
    // readdir returns null both at the end and on failure; only errno tells them apart, so it must
    // be cleared before each call.
    errno = 0;
    struct dirent* next = ::readdir(open->dir);
    if (next == nullptr) return errno == 0 ? 0 : ConsoleErrorFromErrno(errno);
    const size_t length = std::strlen(next->d_name);
    // Names too long for the entry are skipped rather than cut, as a cut name could not be opened.
    if (length >= sizeof entry->name) continue;
    struct stat info;
    // Symbolic links are not part of a partition's file system.
    if (lstat((open->path + "/" + next->d_name).c_str(), &info) != 0) continue;
    if (!S_ISDIR(info.st_mode) && !S_ISREG(info.st_mode)) continue;
    FillStat(open->path + "/" + next->d_name, info, &entry->stat);
    std::memcpy(entry->name, next->d_name, length + 1);
    // The length is above 0 for every entry, which keeps it distinct from the 0 that marks the
    // end.
    return static_cast<int>(length);
  }
}

int PfsGetstat(iop_file_t* file, const char* name, iox_stat_t* stat) {
  std::string path;
  const int rc = Resolve(file, name, &path);
  if (rc < 0) return rc;
  struct stat info;
  if (::lstat(path.c_str(), &info) != 0) return ConsoleErrorFromErrno(errno);
  // Links and special files are reported as missing, in line with PfsDread leaving them out.
  if (!S_ISDIR(info.st_mode) && !S_ISREG(info.st_mode)) return -IO_ENOENT;
  FillStat(path, info, stat);
  return 0;
}

// A time stamp (Japan time, as the console keeps it) as UTC seconds.
time_t UtcOfStamp(const uint8_t t[8]) {
  struct tm fields {};
  fields.tm_sec = t[1];
  fields.tm_min = t[2];
  fields.tm_hour = t[3];
  fields.tm_mday = t[4];
  fields.tm_mon = t[5] - 1;
  // The year is stored low byte first: 0xD8, 0x07 is 2008, giving tm_year 108.
  fields.tm_year = (t[6] | (t[7] << 8)) - 1900;
  // Nine hours come off after the conversion, so 12:05:09 becomes 03:05:09 UTC, and an
  // early-morning stamp falls on the previous day. timegm ignores the host's time zone.
  return timegm(&fields) - 9 * 3600;
}

// Access and modification times are set on the file behind the entry (copies keep the
// source's times); the host keeps no settable creation time.
int PfsChstat(iop_file_t* file, const char* name, iox_stat_t* stat, unsigned int mask) {
  std::string path;
  int rc = Resolve(file, name, &path);
  if (rc < 0 || (rc = Writable(file)) < 0) return rc;
  struct stat info;
  if (::lstat(path.c_str(), &info) != 0) return ConsoleErrorFromErrno(errno);
  // Other bits are accepted without effect, but only after the name and the write permission have
  // been checked.
  if ((mask & (FIO_CST_AT | FIO_CST_MT)) == 0) return 0;
  struct timespec times[2];
  // UTIME_OMIT makes the host leave alone a time whose bit is not set.
  times[0].tv_nsec = times[1].tv_nsec = UTIME_OMIT;
  if (mask & FIO_CST_AT) times[0] = {UtcOfStamp(stat->atime), 0};
  if (mask & FIO_CST_MT) times[1] = {UtcOfStamp(stat->mtime), 0};
  return ::utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW) == 0 ? 0 : ConsoleErrorFromErrno(errno);
}

int PfsRename(iop_file_t* file, const char* oldName, const char* newName) {
  std::string from, to;
  int rc = Resolve(file, oldName, &from);
  if (rc == 0) rc = Resolve(file, newName, &to);
  if (rc < 0 || (rc = Writable(file)) < 0) return rc;
  const std::string& root = mounts[file->unit].folder;
  if (from == root || to == root) return -IO_EBUSY;
  // A file renamed onto itself (or onto another name of the same file) replaces nothing.
  struct stat source, target;
  const bool same = ::lstat(from.c_str(), &source) == 0 && ::lstat(to.c_str(), &target) == 0 &&
                    source.st_dev == target.st_dev && source.st_ino == target.st_ino;
  // Has to be read before the rename, which makes the old target vanish. The moved entry keeps its
  // own zones, so only these are subtracted.
  const uint64_t replaced = same ? 0 : FileZones(to);
  if (::rename(from.c_str(), to.c_str()) != 0) return ConsoleErrorFromErrno(errno);
  mounts[file->unit].usedZones -= replaced;
  return 0;
}

int PfsDevctl(iop_file_t* file, const char*, int cmd, void*, unsigned int, void*, unsigned int) {
  PfsMount* mount = MountOf(file);
  if (mount == nullptr) return -IO_ENODEV;
  switch (cmd) {
    case kPfsDevctlZoneSize: return static_cast<int>(kPfsZoneSize);
    case kPfsDevctlFreeZones: {
      // Files put into the folder from the host can push the use above the capacity; without the
      // test the unsigned difference would wrap to a huge free count.
      const uint64_t free = mount->usedZones >= mount->totalZones ? 0 : mount->totalZones - mount->usedZones;
      return free > INT32_MAX ? INT32_MAX : static_cast<int>(free);
    }
    default: return -IO_EINVAL;
  }
}

// The entries are matched by position, so their order must follow iop_device_ops_t. PfsClose
// stands in both the file and the folder close places; a null marks an operation with no handler.
iop_device_ops_t pfsOps = {
    PfsInit,    PfsDeinit,  PfsFormat,  PfsOpenOp,  PfsClose,    PfsRead,     PfsWrite,
    PfsLseek,   nullptr,    PfsRemove,  PfsMkdir,   PfsRmdir,    PfsDopen,    PfsClose,
    PfsDread,   PfsGetstat, PfsChstat,  PfsRename,  nullptr,     nullptr,     PfsMountOp,
    PfsUmount,  PfsLseek64, PfsDevctl,  nullptr,    nullptr,     nullptr,
};

iop_device_t pfsDevice = {"pfs", IOP_DT_FS | IOP_DT_FSEXT, 1, "PFS", &pfsOps};

// Follows the partitions: a removed partition takes its folder with it, a renamed one
// keeps its files under the new name, a format leaves no partition's files.
void PartitionChanged(int hddUnit, const char* oldName, const char* newName) {
  const std::string root = PartitionsRoot(hddUnit);
  if (root.empty()) return;
  // A null old name stands for a format of the whole disk, a null new name for a removal; two
  // names are a rename.
  if (oldName == nullptr) {
    std::error_code ignored;
    std::filesystem::remove_all(root, ignored);
    for (PfsMount& mount : mounts)
      if (mount.used && mount.hddUnit == hddUnit) mount.gone = true;
    return;
  }
  const std::string from = FolderOf(hddUnit, oldName);
  if (newName == nullptr) {
    RemoveFolder(from);
    for (PfsMount& mount : mounts)
      if (mount.used && mount.hddUnit == hddUnit && mount.partition == oldName) mount.gone = true;
    return;
  }
  const std::string to = FolderOf(hddUnit, newName);
  // A leftover folder under the new name goes first, since the host cannot rename onto a folder
  // that has contents.
  RemoveFolder(to);
  std::rename(from.c_str(), to.c_str());
  // The record must move with the folder; otherwise the next mount would find no matching identity
  // and empty the renamed partition.
  std::rename(RecordOf(from).c_str(), RecordOf(to).c_str());
  for (PfsMount& mount : mounts) {
    if (mount.used && mount.hddUnit == hddUnit && mount.partition == oldName) {
      mount.partition = newName;
      mount.folder = to;
    }
  }
}

}  // namespace

void PfsFollowPartitions() { ApaSetPartitionListener(PartitionChanged); }

int PfsDriverEntry(int argc, char** argv) {
  maxMounts = 1;
  maxOpen = 1;
  // Options come in pairs. One without a value at the end is ignored, unknown ones such as "-n"
  // are skipped, and values below 1 or not numeric keep the default; "-m 9" is cut to 4.
  for (int i = 1; i + 1 < argc; i += 2) {
    const long value = std::strtol(argv[i + 1], nullptr, 10);
    if (std::strcmp(argv[i], "-m") == 0 && value >= 1) maxMounts = value > kUnits ? kUnits : static_cast<int>(value);
    if (std::strcmp(argv[i], "-o") == 0 && value >= 1) maxOpen = static_cast<int>(value);
  }
  for (PfsMount& mount : mounts) mount = PfsMount{};
  openCount = 0;
  PfsFollowPartitions();
  // Drops an earlier registration, so that starting the module a second time replaces the device.
  DelDrv("pfs");
  return AddDrv(&pfsDevice) == 0 ? MODULE_RESIDENT_END : MODULE_NO_RESIDENT_END;
}

std::string PfsHostPathOfDevicePath(const std::string& devicePath) {
  // Exactly one digit may stand between "pfs" and the colon. What follows the colon, "/APPS/X.ELF"
  // for "pfs0:/APPS/X.ELF", is resolved as the driver's own calls do it.
  if (devicePath.compare(0, 3, "pfs") != 0 || devicePath.size() < 5 || devicePath[4] != ':') return "";
  const int unit = devicePath[3] - '0';
  if (unit < 0 || unit >= kUnits || !mounts[unit].used || mounts[unit].gone) return "";
  std::string path;
  return ResolveHostFolderPath(mounts[unit].folder, devicePath.substr(5), &path) ? path : "";
}
