// The FTP view's walk of the I/O manager's device registry: resolving the device of a
// path, listing the devices at the root and the present units of one device.
#include <cstdio>
#include <cstring>
#include <initializer_list>

#include "iop/harbor/fs_view.h"
#include "iop/platform/iomanx.h"

namespace {

constexpr int kRegistrySlots = 32;
constexpr int kMaxUnits = 10;

// Devices the view serves: file-system devices, and the hard disk's partition device,
// which registers as a block device with the extended operations.
bool ServedDevice(const iop_device_t* device) {
  return device != nullptr && (device->type & (IOP_DT_FS | IOP_DT_BLOCK)) != 0;
}

bool ExtendedDevice(const iop_device_t* device) { return (device->type >> 28) == 1; }

// The card-image device has the extended operations but reports a memory card's own
// mode words (0x8427 a folder, 0x8497 a file), which are read in the older encoding.
bool ExtendedStatus(const iop_device_t* device, const char* name) {
  return ExtendedDevice(device) && std::strcmp(name, "vmc") != 0;
}

int RegistryNames(const char** names) { return iomanX_ListDevices(names, kRegistrySlots); }

bool ListedAtRoot(const char* name) {
  for (const char* listed : {"hdd", "mass", "mc", "pfs"})
    if (std::strcmp(name, listed) == 0) return true;
  return false;
}

void DirectoryEntryNamed(FsEntry* entry, const char* name) {
  FsStartEntry(entry);
  std::snprintf(entry->name, sizeof entry->name, "%s", name);
  entry->type = kFsEntryDirectory;
}

// Probes one unit with getstat on "/"; the result and the status mode.
int ProbeUnit(const FsView* view, int unit, uint32_t* mode) {
  char path[40];
  std::snprintf(path, sizeof path, "%s%d:/", view->handle.device, unit);
  iox_stat_t stat;
  std::memset(&stat, 0, sizeof stat);
  const int result = iomanX_getstat(path, &stat);
  *mode = stat.mode;
  return result;
}

bool UnitPresent(const char* device, int unit, int result, uint32_t mode) {
  const bool general = result >= 0 && mode != 0;
  if (std::strcmp(device, "mass") == 0 && unit == 0) return result != -IO_ENODEV;
  if (std::strcmp(device, "mc") == 0)
    return mode == 0x27 || (mode == 0 && (result == -4 || result == -2)) || general;
  return general;
}

int UnitLimit(const char* device) {
  if (std::strcmp(device, "mc") == 0) return 2;
  if (std::strcmp(device, "pfs") == 0) return 4;
  return kMaxUnits;
}

}  // namespace

int FsResolve(FsView* view, const char* joinedPath) {
  FsClose(view);
  FsSplitPath split;
  const int kind = FsSplitFtpPath(joinedPath, &split);
  if (kind == kFsNone) return -1;
  if (split.device[0] == '\0') {
    view->pathKind = kFsDeviceLevel;
    return 0;
  }
  const char* names[kRegistrySlots];
  const int count = RegistryNames(names);
  for (int i = 0; i < count; ++i) {
    const size_t length = std::strlen(names[i]);
    if (std::strncmp(split.device, names[i], length) != 0) continue;
    const iop_device_t* device = iomanX_GetDevice(names[i]);
    if (!ServedDevice(device) || length >= sizeof view->handle.device) continue;
    std::memcpy(view->handle.device, names[i], length + 1);
    view->handle.extended = ExtendedDevice(device);
    view->handle.extendedStatus = ExtendedStatus(device, names[i]);
    view->handle.unit = split.unit;
    std::memcpy(view->devicePath, split.devicePath, sizeof view->devicePath);
    view->pathKind = kind;
    return 0;
  }
  return -1;
}

bool FsFullDevicePath(const FsView* view, char* out, int outSize) {
  const int written = std::snprintf(out, outSize, "%s%d:%s", view->handle.device,
                                    view->handle.unit, view->devicePath);
  return written >= 0 && written < outSize;
}

bool FsListNextDevice(FsView* view, FsEntry* entry) {
  const char* names[kRegistrySlots];
  const int count = RegistryNames(names);
  while (view->handle.unit < count) {
    const char* name = names[view->handle.unit++];
    if (ListedAtRoot(name) && ServedDevice(iomanX_GetDevice(name))) {
      DirectoryEntryNamed(entry, name);
      return true;
    }
  }
  return false;
}

bool FsListNextUnit(FsView* view, FsEntry* entry) {
  const char* device = view->handle.device;
  if (std::strcmp(device, "hdd") == 0) {
    if (view->handle.unit > 0) return false;
    view->handle.unit = kMaxUnits;
    DirectoryEntryNamed(entry, "0");
    return true;
  }
  const int limit = UnitLimit(device);
  while (view->handle.unit < limit) {
    const int unit = view->handle.unit++;
    uint32_t mode = 0;
    const int result = ProbeUnit(view, unit, &mode);
    if (!UnitPresent(device, unit, result, mode)) continue;
    char name[12];
    std::snprintf(name, sizeof name, "%d", unit);
    DirectoryEntryNamed(entry, name);
    return true;
  }
  return false;
}
