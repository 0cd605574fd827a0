// The I/O manager: the registry of devices with their operation tables, and the table of
// open descriptors. Every call holds the IOP lock, so drivers see one request at a time.
#include "console/iop/iomanager.h"

#include <cstring>

#include "console/iop/iop_lock.h"

namespace {

constexpr int kMaxDevices = 32;
constexpr int kMaxDescriptors = 512;

// A null entry is free, and removals leave holes, so searches cover the whole table. The table
// only borrows the devices: each must stay alive until DelDrv or IomanReset takes it out.
iop_device_t* devices[kMaxDevices];

// Files and folders share one table and one range of numbers. The folder flag makes a file call on
// a folder's descriptor fail with -IO_EBADF, and the reverse.
struct DescriptorSlot {
  bool used;
  bool folder;
  iop_file_t file;
};
DescriptorSlot descriptors[kMaxDescriptors];

int FindDeviceIndex(const std::string& name) {
  for (int i = 0; i < kMaxDevices; ++i)
    if (devices[i] != nullptr && name == devices[i]->name) return i;
  return -1;
}

iop_device_t* FindDevice(const std::string& name) {
  const int index = FindDeviceIndex(name);
  return index < 0 ? nullptr : devices[index];
}

// Descriptors handed out are slot + 1, so that 0 is never a valid descriptor.
DescriptorSlot* SlotOf(int fd, bool folder) {
  const int index = fd - 1;
  if (index < 0 || index >= kMaxDescriptors || !descriptors[index].used) return nullptr;
  if (descriptors[index].folder != folder) return nullptr;
  return &descriptors[index];
}

// Finds the lowest free slot but does not claim it. The caller must set used while it still holds
// the same lock.
int TakeSlot() {
  for (int i = 0; i < kMaxDescriptors; ++i)
    if (!descriptors[i].used) return i;
  return -1;
}

// Resolves a path to its device and a scratch descriptor for the device's call.
struct Target {
  iop_device_t* device = nullptr;
  iop_file_t file{};
  DevicePath path;
};

// A path that cannot be parsed and a device that is not registered give the same -IO_ENODEV. On
// success target.file names the device and unit, with privdata still null for the driver to fill.
int ResolveTarget(const char* name, Target* target) {
  if (name == nullptr || !ParseDevicePath(name, &target->path)) return -IO_ENODEV;
  target->device = FindDevice(target->path.device);
  if (target->device == nullptr) return -IO_ENODEV;
  target->file.mode = 0;
  target->file.unit = target->path.unit;
  target->file.device = target->device;
  target->file.privdata = nullptr;
  return 0;
}

int OpenDescriptor(const char* name, int flags, int mode, bool folder) {
  Target target;
  const int resolved = ResolveTarget(name, &target);
  if (resolved < 0) return resolved;
  iop_device_ops_t* ops = target.device->ops;
  if (folder ? ops->dopen == nullptr : ops->open == nullptr) return -IO_ENOTSUP;
  const int index = TakeSlot();
  if (index < 0) return -IO_EMFILE;
  // The driver is given the slot's own file, not the scratch one in target, so that what it stores
  // in privdata is there for later calls on the descriptor.
  DescriptorSlot& slot = descriptors[index];
  // Claimed before the driver runs, so an open made from inside the driver's open would take
  // another slot.
  slot.used = true;
  slot.folder = folder;
  slot.file = target.file;
  slot.file.mode = folder ? 0 : flags;
  const int result = folder ? ops->dopen(&slot.file, target.path.rest.c_str())
                            : ops->open(&slot.file, target.path.rest.c_str(), flags, mode);
  if (result < 0) {
    // A failed open frees the slot without calling the driver's close.
    slot = DescriptorSlot{};
    return result;
  }
  return index + 1;
}

// The slot is freed whatever the driver's close returns, so a failed close cannot be repeated: a
// second try gives -IO_EBADF. A driver without a close operation counts as a success.
int CloseDescriptor(int fd, bool folder) {
  DescriptorSlot* slot = SlotOf(fd, folder);
  if (slot == nullptr) return -IO_EBADF;
  iop_device_ops_t* ops = slot->file.device->ops;
  int result = 0;
  if (folder ? ops->dclose != nullptr : ops->close != nullptr)
    result = folder ? ops->dclose(&slot->file) : ops->close(&slot->file);
  *slot = DescriptorSlot{};
  return result;
}

// Closes every descriptor still open on a device that goes away, through its driver, so
// that the driver can release what it holds for them.
void CloseDescriptorsOf(const iop_device_t* device) {
  for (int i = 0; i < kMaxDescriptors; ++i) {
    DescriptorSlot& slot = descriptors[i];
    // A null device matches every open descriptor, which is how IomanReset closes them all.
    if (!slot.used || (device != nullptr && slot.file.device != device)) continue;
    CloseDescriptor(i + 1, slot.folder);
  }
}

}  // namespace

// The device name runs up to the first digit and only digits may follow it before the colon.
// "mass12:A/B" gives "mass", 12 and "A/B"; "mass:A" gives unit 0; "1x:A" and "mass1x:A" are
// refused. Only the first colon splits, so later ones stay in rest. The path must not be null, and
// out is written only on success.
bool ParseDevicePath(const char* path, DevicePath* out) {
  const char* colon = std::strchr(path, ':');
  if (colon == nullptr) return false;
  const char* nameEnd = path;
  while (nameEnd < colon && !(*nameEnd >= '0' && *nameEnd <= '9')) ++nameEnd;
  if (nameEnd == path) return false;
  int unit = 0;
  for (const char* digit = nameEnd; digit < colon; ++digit) {
    if (*digit < '0' || *digit > '9') return false;
    unit = unit * 10 + (*digit - '0');
    // Checked after each digit, so unit cannot overflow however long the number is: 9999 passes
    // and 10000 is refused.
    if (unit > 9999) return false;
  }
  out->device.assign(path, nameEnd);
  out->unit = unit;
  out->rest = colon + 1;
  return true;
}

// Returns 0, or -1 for missing fields, a name already registered, a full table or a failed init.
int AddDrv(iop_device_t* device) {
  IopLockGuard lock;
  if (device == nullptr || device->name == nullptr || device->ops == nullptr) return -1;
  if (FindDeviceIndex(device->name) >= 0) return -1;
  for (auto& entry : devices) {
    if (entry == nullptr) {
      // Registered before init runs, so that init can already find its device by name; a failed
      // init takes the entry out again.
      entry = device;
      if (device->ops->init != nullptr && device->ops->init(device) < 0) {
        entry = nullptr;
        return -1;
      }
      return 0;
    }
  }
  return -1;
}

int DelDrv(const char* name) {
  IopLockGuard lock;
  const int index = name == nullptr ? -1 : FindDeviceIndex(name);
  if (index < 0) return -1;
  iop_device_t* device = devices[index];
  // Descriptors are closed while the device is still registered and before deinit, because the
  // driver's close may need what deinit releases.
  CloseDescriptorsOf(device);
  devices[index] = nullptr;
  if (device->ops->deinit != nullptr) device->ops->deinit(device);
  return 0;
}

// All descriptors on all devices are closed before the first deinit, so no driver is shut down
// with files open. Each entry is cleared before its deinit, which therefore no longer finds the
// device by name.
void IomanReset() {
  IopLockGuard lock;
  CloseDescriptorsOf(nullptr);
  for (auto& entry : devices) {
    if (entry == nullptr) continue;
    iop_device_t* device = entry;
    entry = nullptr;
    if (device->ops->deinit != nullptr) device->ops->deinit(device);
  }
}

// Expects the bare registered name, such as "mass", with no unit or colon.
iop_device_t* iomanX_GetDevice(const char* name) {
  IopLockGuard lock;
  return name == nullptr ? nullptr : FindDevice(name);
}

// Returns how many names were stored, at most max, not how many devices exist. The pointers are
// the devices' own name strings and last only as long as those do.
int iomanX_ListDevices(const char** names, int max) {
  IopLockGuard lock;
  int count = 0;
  for (auto* device : devices)
    if (device != nullptr && count < max) names[count++] = device->name;
  return count;
}

iop_device_t* IomanDeviceOfDescriptor(int fd) {
  IopLockGuard lock;
  // SlotOf is not used here because it wants to know the kind, and this call accepts files and
  // folders alike.
  const int index = fd - 1;
  if (index < 0 || index >= kMaxDescriptors || !descriptors[index].used) return nullptr;
  return descriptors[index].file.device;
}

int IomanOpenDescriptorCount() {
  IopLockGuard lock;
  int count = 0;
  for (const auto& slot : descriptors) count += slot.used ? 1 : 0;
  return count;
}

int iomanX_open(const char* name, int flags, int mode) {
  IopLockGuard lock;
  return OpenDescriptor(name, flags, mode, false);
}

int iomanX_close(int fd) {
  IopLockGuard lock;
  return CloseDescriptor(fd, false);
}

int iomanX_dopen(const char* name) {
  IopLockGuard lock;
  return OpenDescriptor(name, 0, 0, true);
}

int iomanX_dclose(int fd) {
  IopLockGuard lock;
  return CloseDescriptor(fd, true);
}

// The driver's result is passed on unchanged, so a short count is possible. A size of 0 still
// reaches the driver.
int iomanX_read(int fd, void* buf, int size) {
  IopLockGuard lock;
  DescriptorSlot* slot = SlotOf(fd, false);
  if (slot == nullptr) return -IO_EBADF;
  if (size < 0) return -IO_EINVAL;
  auto op = slot->file.device->ops->read;
  return op == nullptr ? -IO_ENOTSUP : op(&slot->file, buf, size);
}

int iomanX_write(int fd, const void* buf, int size) {
  IopLockGuard lock;
  DescriptorSlot* slot = SlotOf(fd, false);
  if (slot == nullptr) return -IO_EBADF;
  if (size < 0) return -IO_EINVAL;
  auto op = slot->file.device->ops->write;
  return op == nullptr ? -IO_ENOTSUP : op(&slot->file, const_cast<void*>(buf), size);
}

int iomanX_lseek(int fd, int offset, int whence) {
  IopLockGuard lock;
  DescriptorSlot* slot = SlotOf(fd, false);
  if (slot == nullptr) return -IO_EBADF;
  auto op = slot->file.device->ops->lseek;
  return op == nullptr ? -IO_ENOTSUP : op(&slot->file, offset, whence);
}

// There is no fallback to the 32-bit lseek: a driver without its own lseek64 gives -IO_ENOTSUP.
int64_t iomanX_lseek64(int fd, int64_t offset, int whence) {
  IopLockGuard lock;
  DescriptorSlot* slot = SlotOf(fd, false);
  if (slot == nullptr) return -IO_EBADF;
  auto op = slot->file.device->ops->lseek64;
  return op == nullptr ? -IO_ENOTSUP : op(&slot->file, offset, whence);
}

int iomanX_ioctl(int fd, int cmd, void* data) {
  IopLockGuard lock;
  // Requests on open folders reach the driver too (the host driver renames through one).
  DescriptorSlot* slot = SlotOf(fd, false);
  // A number belongs to one slot of one kind, so at most one of the two lookups succeeds.
  if (slot == nullptr) slot = SlotOf(fd, true);
  if (slot == nullptr) return -IO_EBADF;
  auto op = slot->file.device->ops->ioctl;
  return op == nullptr ? -IO_ENOTSUP : op(&slot->file, cmd, data);
}

int iomanX_ioctl2(int fd, int cmd, void* arg, unsigned int arglen, void* buf,
                  unsigned int buflen) {
  IopLockGuard lock;
  DescriptorSlot* slot = SlotOf(fd, false);
  // Unlike ioctl, an open folder is refused here.
  if (slot == nullptr) return -IO_EBADF;
  auto op = slot->file.device->ops->ioctl2;
  return op == nullptr ? -IO_ENOTSUP : op(&slot->file, cmd, arg, arglen, buf, buflen);
}

int iomanX_dread(int fd, iox_dirent_t* entry) {
  IopLockGuard lock;
  DescriptorSlot* slot = SlotOf(fd, true);
  if (slot == nullptr) return -IO_EBADF;
  auto op = slot->file.device->ops->dread;
  if (op == nullptr) return -IO_ENOTSUP;
  // Fields the driver leaves unset read as zero, not as the previous entry's values. The entry
  // must not be null.
  std::memset(entry, 0, sizeof *entry);
  return op(&slot->file, entry);
}

// Path operations: the device's call on a scratch descriptor for the path's unit.
#define KESTREL_PATH_CALL(slotName, ...)                                  \
  IopLockGuard lock;                                                      \
  Target target;                                                          \
  const int resolved = ResolveTarget(name, &target);                      \
  if (resolved < 0) return resolved;                                      \
  auto op = target.device->ops->slotName;                                 \
  if (op == nullptr) return -IO_ENOTSUP;                                  \
  return op(&target.file, __VA_ARGS__)

// The macro holds the whole body, its returns included. The scratch descriptor ends with the call,
// so a driver cannot keep state in its privdata.
int iomanX_remove(const char* name) { KESTREL_PATH_CALL(remove, target.path.rest.c_str()); }

int iomanX_mkdir(const char* name, int mode) {
  KESTREL_PATH_CALL(mkdir, target.path.rest.c_str(), mode);
}

int iomanX_rmdir(const char* name) { KESTREL_PATH_CALL(rmdir, target.path.rest.c_str()); }

int iomanX_getstat(const char* name, iox_stat_t* stat) {
  // Cleared before the path is resolved, so stat is all zero even when the device is unknown.
  if (stat != nullptr) std::memset(stat, 0, sizeof *stat);
  KESTREL_PATH_CALL(getstat, target.path.rest.c_str(), stat);
}

int iomanX_chstat(const char* name, iox_stat_t* stat, unsigned int mask) {
  KESTREL_PATH_CALL(chstat, target.path.rest.c_str(), stat, mask);
}

int iomanX_format(const char* name, const char* blockdev, void* arg, int arglen) {
  // format, sync, mount and umount hand the driver the full name with its device part, where the
  // other path calls pass only the rest.
  KESTREL_PATH_CALL(format, name, blockdev, arg, arglen);
}

int iomanX_sync(const char* name, int flag) { KESTREL_PATH_CALL(sync, name, flag); }

int iomanX_mount(const char* name, const char* devname, int flag, void* arg, int arglen) {
  KESTREL_PATH_CALL(mount, name, devname, flag, arg, arglen);
}

int iomanX_umount(const char* name) { KESTREL_PATH_CALL(umount, name); }

int iomanX_devctl(const char* name, int cmd, void* arg, unsigned int arglen, void* buf,
                  unsigned int buflen) {
  KESTREL_PATH_CALL(devctl, target.path.rest.c_str(), cmd, arg, arglen, buf, buflen);
}

// The new name reaches the driver without its device part; both names must be on the
// same device and unit.
int iomanX_rename(const char* name, const char* newName) {
  if (newName == nullptr) return -IO_EINVAL;
  std::string newRest = newName;
  DevicePath newPath;
  DevicePath oldPath;
  if (std::strchr(newName, ':') != nullptr && ParseDevicePath(newName, &newPath)) {
    if (name == nullptr || !ParseDevicePath(name, &oldPath)) return -IO_ENODEV;
    // "mass:A" and "mass0:B" match, since a missing unit is 0, while "mass0:A" to "mass1:B" gives
    // -IO_EXDEV. A new name without a device part skips this test and reaches the driver as it
    // stands.
    if (newPath.device != oldPath.device || newPath.unit != oldPath.unit) return -IO_EXDEV;
    newRest = newPath.rest;
  }
  KESTREL_PATH_CALL(rename, target.path.rest.c_str(), newRest.c_str());
}

#undef KESTREL_PATH_CALL
