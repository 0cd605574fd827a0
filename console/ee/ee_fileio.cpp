// The EE's two file-I/O clients, routed to the I/O manager. fio gives status records in
// the older layout: for devices that serve the extended layout the mode word's kind bits
// are translated; devices of the older kind (memory cards, the network host, the disc)
// pass their own mode words unchanged.
#include <cstring>

#include "console/iop/iomanager.h"
#include "console/iop/iop_lock.h"
#include "main/platform/fileio.h"
#include "main/platform/filexio.h"

namespace {

// The older layout has one bit each for read, write and execute, so each is set when owner, group
// or others have that right. A directory with 0755 gets all three, a file with 0444 only the read
// bit. A kind other than directory, file or link leaves the kind bits zero.
uint32_t OlderMode(uint32_t mode) {
  uint32_t older = 0;
  switch (mode & FIO_S_IFMT) {
    case FIO_S_IFDIR: older = FIO_SO_IFDIR; break;
    case FIO_S_IFREG: older = FIO_SO_IFREG; break;
    case FIO_S_IFLNK: older = FIO_SO_IFLNK; break;
    default: break;
  }
  if (mode & 0444) older |= FIO_SO_IROTH;
  if (mode & 0222) older |= FIO_SO_IWOTH;
  if (mode & 0111) older |= FIO_SO_IXOTH;
  return older;
}

// The device decides how the mode word is read. A null device counts as the older kind, so its
// mode is passed on as it is. The other fields have the same meaning in both layouts and are
// copied.
void ToOlderStat(const iop_device_t* device, const iox_stat_t& in, io_stat_t* out) {
  const bool extended = device != nullptr && (device->type & IOP_DT_FSEXT) != 0;
  out->mode = extended ? OlderMode(in.mode) : in.mode;
  out->attr = in.attr;
  out->size = in.size;
  std::memcpy(out->ctime, in.ctime, 8);
  std::memcpy(out->atime, in.atime, 8);
  std::memcpy(out->mtime, in.mtime, 8);
  out->hisize = in.hisize;
}

// Finds the device by the path's prefix, for calls that have a name but no descriptor. Null when
// the name is null, does not parse or names no known device.
iop_device_t* DeviceOfPath(const char* name) {
  DevicePath path;
  if (name == nullptr || !ParseDevicePath(name, &path)) return nullptr;
  return iomanX_GetDevice(path.device.c_str());
}

}  // namespace

// fio's open has no mode argument, so a file created through it asks for read and write for
// everyone. fioMkdir likewise fills in 0777.
int fioOpen(const char* name, int flags) { return iomanX_open(name, flags, 0666); }
int fioClose(int fd) { return iomanX_close(fd); }
int fioRead(int fd, void* buf, int size) { return iomanX_read(fd, buf, size); }
int fioWrite(int fd, const void* buf, int size) { return iomanX_write(fd, buf, size); }
int fioLseek(int fd, int offset, int whence) { return iomanX_lseek(fd, offset, whence); }
int fioIoctl(int fd, int cmd, void* arg) { return iomanX_ioctl(fd, cmd, arg); }
int fioRemove(const char* name) { return iomanX_remove(name); }
int fioMkdir(const char* name) { return iomanX_mkdir(name, 0777); }
int fioRmdir(const char* name) { return iomanX_rmdir(name); }
int fioDopen(const char* name) { return iomanX_dopen(name); }
int fioDclose(int fd) { return iomanX_dclose(fd); }

// Reads one entry in the extended layout and converts it. The lock spans the read and the device
// lookup, so the descriptor still stands for the device that gave the entry.
int fioDread(int fd, io_dirent_t* entry) {
  IopLockGuard lock;
  iox_dirent_t extended{};
  const int result = iomanX_dread(fd, &extended);
  // Cleared whatever the result, so at the end of the directory or after an error the caller sees
  // an empty entry and no leftovers of the previous one.
  std::memset(entry, 0, sizeof *entry);
  // Zero means the end of the directory and a negative value an error; only a positive result
  // carries an entry.
  if (result > 0) {
    ToOlderStat(IomanDeviceOfDescriptor(fd), extended.stat, &entry->stat);
    std::memcpy(entry->name, extended.name, sizeof entry->name);
    // The copy takes just as many bytes as the older name field holds, so a longer name arrives
    // without its terminator and is cut here.
    entry->name[sizeof entry->name - 1] = '\0';
  }
  return result;
}

// Takes the lock for the same reason as fioDread, but finds the device from the path since there
// is no descriptor. Here zero is already success, hence the different test on the result.
int fioGetstat(const char* name, io_stat_t* stat) {
  IopLockGuard lock;
  iox_stat_t extended{};
  const int result = iomanX_getstat(name, &extended);
  std::memset(stat, 0, sizeof *stat);
  if (result >= 0) ToOlderStat(DeviceOfPath(name), extended, stat);
  return result;
}

// Widens the older record to the extended one. Fields that only the extended record has stay zero
// from the initialiser, and the mask tells the device which fields to apply.
int fioChstat(const char* name, io_stat_t* stat, unsigned int mask) {
  iox_stat_t extended{};
  extended.mode = stat->mode;
  extended.attr = stat->attr;
  extended.size = stat->size;
  std::memcpy(extended.ctime, stat->ctime, 8);
  std::memcpy(extended.atime, stat->atime, 8);
  std::memcpy(extended.mtime, stat->mtime, 8);
  extended.hisize = stat->hisize;
  return iomanX_chstat(name, &extended, mask);
}

// There is no connection to set up: the fileXio calls go straight into the I/O manager, so their
// order relative to this one does not matter.
int fileXioInit() { return 0; }
void fileXioExit() {}
int fileXioOpen(const char* name, int flags, int mode) { return iomanX_open(name, flags, mode); }
int fileXioClose(int fd) { return iomanX_close(fd); }
int fileXioRead(int fd, void* buf, int size) { return iomanX_read(fd, buf, size); }
int fileXioWrite(int fd, const void* buf, int size) { return iomanX_write(fd, buf, size); }
int fileXioLseek(int fd, int offset, int whence) { return iomanX_lseek(fd, offset, whence); }
// Offset and result are 64 bits wide, for positions beyond the 2 GiB that fileXioLseek can express
// in an int.
int64_t fileXioLseek64(int fd, int64_t offset, int whence) {
  return iomanX_lseek64(fd, offset, whence);
}
int fileXioIoctl(int fd, int cmd, void* arg) { return iomanX_ioctl(fd, cmd, arg); }
int fileXioIoctl2(int fd, int cmd, void* arg, unsigned int arglen, void* buf,
                  unsigned int buflen) {
  return iomanX_ioctl2(fd, cmd, arg, arglen, buf, buflen);
}
int fileXioRemove(const char* name) { return iomanX_remove(name); }
int fileXioMkdir(const char* name, int mode) { return iomanX_mkdir(name, mode); }
int fileXioRmdir(const char* name) { return iomanX_rmdir(name); }
int fileXioDopen(const char* name) { return iomanX_dopen(name); }
int fileXioDclose(int fd) { return iomanX_dclose(fd); }
int fileXioDread(int fd, iox_dirent_t* entry) { return iomanX_dread(fd, entry); }
int fileXioGetStat(const char* name, iox_stat_t* stat) { return iomanX_getstat(name, stat); }
int fileXioChStat(const char* name, iox_stat_t* stat, unsigned int mask) {
  return iomanX_chstat(name, stat, mask);
}
int fileXioRename(const char* oldName, const char* newName) {
  return iomanX_rename(oldName, newName);
}
int fileXioFormat(const char* dev, const char* blockdev, const void* arg, int arglen) {
  // The I/O manager's parameter is not const, although this client's is; the cast only bridges the
  // two signatures.
  return iomanX_format(dev, blockdev, const_cast<void*>(arg), arglen);
}
int fileXioSync(const char* dev, int flag) { return iomanX_sync(dev, flag); }
int fileXioMount(const char* mountpoint, const char* blockdev, int flag) {
  // This client has no mount argument, so the I/O manager gets a null block of length 0.
  return iomanX_mount(mountpoint, blockdev, flag, nullptr, 0);
}
int fileXioUmount(const char* mountpoint) { return iomanX_umount(mountpoint); }
int fileXioDevctl(const char* name, int cmd, void* arg, unsigned int arglen, void* buf,
                  unsigned int buflen) {
  return iomanX_devctl(name, cmd, arg, arglen, buf, buflen);
}
