/*
 * Keeps two tables: open handles, each with the service that opened it, and the partitions mounted
 * in the pfs slots. A path normally goes through PreparePath first, which loads drivers and mounts
 * a partition, and the result is then opened, read and closed by handle. The path's prefix picks
 * the service at open time; after that the kind stored in the slot decides. Card-image mounts made
 * elsewhere show up here as reservations, which MountPartition honours when it looks for a slot to
 * replace.
 */
#include "main/browser/device_io/device_io.h"

#include <cstdio>
#include <cstring>

#include "main/browser/listing/partition_list.h"
#include "main/config/settings.h"
#include "main/launch/kst_path.h"
#include "main/platform/fileio.h"
#include "main/platform/filexio.h"
#include "main/platform/libcdvd.h"
#include "main/startup/modules.h"

int vmcMounted[2] = {0, 0};
int partitionSlotReservation[kPartitionSlotCount] = {-1, -1, -1, -1};

namespace {

enum HandleKind { kFioFile = 0, kXioFile = 1, kFioFolder = 2, kXioFolder = 3, kMemoryFile = 4 };

struct HandleSlot {
  int descriptor;  // -1 when free
  int kind;
};
HandleSlot handles[kDevHandleCount];
// The bytes behind each kMemoryFile handle (its descriptor is its own index).
struct MemoryFile {
  const uint8_t* data;
  int size;
  int position;
};
MemoryFile memoryFiles[kDevHandleCount];
// Zeroed slots would look like open handles with descriptor 0, so the table must be filled with -1
// before its first use; OpenSlot and FreeSlotIndex see to that.
bool handlesReady = false;

// Holds the name exactly as given to MountPartition, such as "hdd0:A"; an empty string marks a
// free slot.
char slotPartition[kPartitionSlotCount][kPathSize];
// MountPartition does not replace this slot, so the pfs path handed out last stays valid across
// the next mount.
int latestSlot = -1;

bool StartsWith(const char* text, const char* prefix) {
  return std::strncmp(text, prefix, std::strlen(prefix)) == 0;
}

// An hdd0:/ path does not match and would go to fio; PreparePath has to turn it into a pfs path
// first.
bool UsesFileXio(const char* path) { return StartsWith(path, "pfs") || StartsWith(path, "vmc"); }

void CopyPath(char* out, const char* in) {
  std::snprintf(out, kPathSize, "%s", in);
}

HandleSlot* OpenSlot(DevHandle handle) {
  if (!handlesReady) ResetDevHandles();
  if (handle < 0 || handle >= kDevHandleCount || handles[handle].descriptor < 0) return nullptr;
  return &handles[handle];
}

int FreeSlotIndex() {
  if (!handlesReady) ResetDevHandles();
  for (int i = 0; i < kDevHandleCount; ++i)
    if (handles[i].descriptor < 0) return i;
  return -1;
}

void SlotDeviceName(int slot, char* out) { std::snprintf(out, 8, "pfs%d:", slot); }

// Removes the '/' right behind the ':' when the ':' lies within the first `within`
// characters (mass:/x becomes mass:x).
void DropSlashAfterColon(char* path, int within) {
  // Only the first '/' is looked at. In "mass0:/X.ELF" it is at index 6, just below a limit of 7,
  // and follows the ':', so it goes; in "mass:APPS/X.ELF" it follows a letter and stays.
  const char* slash = std::strchr(path, '/');
  if (slash == nullptr) return;
  const long at = slash - path;
  if (at > 0 && at < within && path[at - 1] == ':')
    std::memmove(path + at, path + at + 1, std::strlen(path + at + 1) + 1);
}

// After a change inside a card image, deleted entries are cleaned out for good.
void CleanCardImage(const char* path) {
  if (!StartsWith(path, "vmc")) return;
  char device[6];
  // The command goes to the device, not the file: the first five characters of "vmc1:/SAVES/X"
  // give "vmc1:".
  std::snprintf(device, sizeof device, "%.5s", path);
  fileXioDevctl(device, 0x564D4301, nullptr, 0, nullptr, 0);
}

}  // namespace

// Descriptors still open are forgotten, not closed.
void ResetDevHandles() {
  for (auto& slot : handles) slot = {-1, 0};
  handlesReady = true;
}

// Shortens the last component in place to the device's limit less reserve, the characters a caller
// wants to append later. On a card, 41 letters plus ".bin" with reserve 4 leave a room of 28: the
// extension is moved to offset 24, giving 24 letters plus ".bin". Folders further up the path are
// not shortened, and a room below 1 leaves the name as it is.
void FitNameToDevice(char* path, int reserve) {
  const int limit = (StartsWith(path, "mc") || StartsWith(path, "vmc")) ? 32 : 256;
  const int room = limit - reserve;
  size_t length = std::strlen(path);
  const bool trailingSlash = length > 0 && path[length - 1] == '/';
  // Taken off so that the folder name before it counts as the last component; it is put back at
  // the end, where it fits because the path has not grown.
  if (trailingSlash) path[--length] = '\0';

  char* component = std::strrchr(path, '/');
  if (component == nullptr) component = std::strchr(path, ':');
  component = component == nullptr ? path : component + 1;
  const int componentLength = static_cast<int>(std::strlen(component));
  if (room >= 1 && componentLength > room) {
    const char* dot = std::strrchr(component, '.');
    const int extensionLength = dot == nullptr ? 0 : static_cast<int>(std::strlen(dot));
    // The extension must be shorter than the room, so that at least one character of the name
    // stays before it. Otherwise the component is simply cut.
    if (dot != nullptr && extensionLength < room) {
      std::memmove(component + room - extensionLength, dot, extensionLength + 1);
    } else {
      component[room] = '\0';
    }
  }
  if (trailingSlash) std::strcat(path, "/");
}

// Works on the resolved path in out, so a KST path that resolves to a USB or hard disk path gets
// the same treatment as one given directly. A mounted slot is returned as 0 to 3, which cannot be
// confused with the three kPrepared codes.
int PreparePath(const char* in, char* out) {
  const int resolved = ResolveKstPath(out, in);
  int result = resolved == 0 ? kPreparedKstMissing : kPreparedDone;

  if (StartsWith(out, "cdfs")) {
    LoadCdvdModule();
    CDVD_FlushCache();
    sceCdDiskReady(0);
  } else if (StartsWith(out, "mass")) {
    LoadUsbMassModules();
    DropSlashAfterColon(out, 7);
  } else if (StartsWith(out, "hdd0:/")) {
    char partition[kPathSize];
    const char* name = out + 6;
    const char* slash = std::strchr(name, '/');
    const size_t nameLength = slash == nullptr ? std::strlen(name) : static_cast<size_t>(slash - name);
    // "hdd0:/__common/x.cnf" splits into the partition "hdd0:__common" and the inner path
    // "pfs0:/x.cnf". Without a second slash the inner path is the partition's top folder,
    // "pfs0:/".
    std::snprintf(partition, sizeof partition, "hdd0:%.*s", static_cast<int>(nameLength), name);
    char inner[kPathSize];
    std::snprintf(inner, sizeof inner, "pfs0:/%s", slash == nullptr ? "" : slash + 1);
    if (!HddModulesLoaded()) {
      LoadHddModules();
      ListPartitions();
    }
    // A partition that cannot be mounted leaves no pfs path behind: whatever else sits
    // in that slot must not be read or written in its place.
    const int slot = MountPartition(partition);
    if (slot < 0) {
      out[0] = '\0';
      return kPreparedMountFailed;
    }
    // Index 3 is the digit in "pfs0:"; one character is enough because slots end at 3.
    inner[3] = static_cast<char>('0' + slot);
    result = slot;
    CopyPath(out, inner);
  }
  FitNameToDevice(out, 0);
  return result;
}

namespace {

// Opens a file (folder false, with the open flags) or a folder in the first free slot,
// through fileXio for partitions and card images and through fio for the rest.
DevHandle OpenHandle(const char* path, int flags, bool folder) {
  char name[kPathSize];
  CopyPath(name, path);
  FitNameToDevice(name, 0);
  // The slot is found before the device is opened, so a full table cannot leave an open descriptor
  // with nowhere to record it.
  const int index = FreeSlotIndex();
  if (index < 0) return -1;
  const bool xio = UsesFileXio(name);
  if (folder && xio) {
    const size_t length = std::strlen(name);
    if (length > 0 && name[length - 1] == '/') name[length - 1] = '\0';
  }
  int descriptor;
  if (folder)
    descriptor = xio ? fileXioDopen(name) : fioDopen(name);
  else
    descriptor = xio ? fileXioOpen(name, flags, 0777) : fioOpen(name, flags);
  // The service's own negative code reaches the caller, and the table slot stays free.
  if (descriptor < 0) return descriptor;
  handles[index] = {descriptor, folder ? (xio ? kXioFolder : kFioFolder) : (xio ? kXioFile : kFioFile)};
  return index;
}

}  // namespace

DevHandle DevOpen(const char* path, int flags) { return OpenHandle(path, flags, false); }

DevHandle DevOpenMemory(const uint8_t* data, int size) {
  const int index = FreeSlotIndex();
  if (index < 0 || size < 0) return -1;
  memoryFiles[index] = {data, size, 0};
  // The index doubles as the descriptor: it is not negative, so the slot counts as taken, and it
  // finds the entry in memoryFiles.
  handles[index] = {index, kMemoryFile};
  return index;
}
DevHandle DevOpenDir(const char* path) { return OpenHandle(path, 0, true); }

int DevRead(DevHandle handle, void* buffer, int length) {
  HandleSlot* slot = OpenSlot(handle);
  if (slot == nullptr) return -1;
  if (slot->kind == kXioFile) return fileXioRead(slot->descriptor, buffer, length);
  if (slot->kind == kFioFile) return fioRead(slot->descriptor, buffer, length);
  if (slot->kind == kMemoryFile && length >= 0) {
    MemoryFile& file = memoryFiles[slot->descriptor];
    // A read near the end is shortened: with 10 bytes and position 8, asking for 4 returns 2, and
    // the next read returns 0.
    const int left = file.size - file.position;
    const int take = left < length ? left : length;
    std::memcpy(buffer, file.data + file.position, static_cast<size_t>(take));
    file.position += take;
    return take;
  }
  return -1;
}

int DevWrite(DevHandle handle, const void* buffer, int length) {
  HandleSlot* slot = OpenSlot(handle);
  if (slot == nullptr) return -1;
  if (slot->kind == kXioFile) return fileXioWrite(slot->descriptor, buffer, length);
  if (slot->kind == kFioFile) return fioWrite(slot->descriptor, buffer, length);
  return -1;
}

int DevSeek(DevHandle handle, int offset, int whence) {
  HandleSlot* slot = OpenSlot(handle);
  if (slot == nullptr) return -1;
  if (slot->kind == kXioFile) return fileXioLseek(slot->descriptor, offset, whence);
  if (slot->kind == kFioFile) return fioLseek(slot->descriptor, offset, whence);
  if (slot->kind == kMemoryFile) {
    MemoryFile& file = memoryFiles[slot->descriptor];
    // Computed in 64 bits, since position plus offset could overflow an int. From the end of a
    // 10-byte file, offset -3 gives 7. Position 10, the end itself, is allowed; anything outside 0
    // to 10 fails and leaves the position alone.
    const long long base = whence == FIO_SEEK_SET ? 0 : whence == FIO_SEEK_CUR ? file.position : file.size;
    const long long target = base + offset;
    if (target < 0 || target > file.size) return -1;
    file.position = static_cast<int>(target);
    return file.position;
  }
  return -1;
}

namespace {

// Closes a file (folder false) or folder handle through the service that opened it.
int CloseHandle(DevHandle handle, bool folder) {
  HandleSlot* slot = OpenSlot(handle);
  if (slot == nullptr) return -1;
  const bool isFolder = slot->kind == kXioFolder || slot->kind == kFioFolder;
  // Using the wrong one of DevClose and DevCloseDir fails and leaves the handle open.
  if (isFolder != folder) return -1;
  // Once the kind matches, the slot is freed whatever the service returns, so a close that reports
  // an error must not be repeated: the number may already belong to another file.
  int result;
  switch (slot->kind) {
    case kXioFile: result = fileXioClose(slot->descriptor); break;
    case kFioFile: result = fioClose(slot->descriptor); break;
    case kXioFolder: result = fileXioDclose(slot->descriptor); break;
    case kMemoryFile: result = 0; break;
    default: result = fioDclose(slot->descriptor); break;
  }
  *slot = {-1, 0};
  return result;
}

}  // namespace

int DevClose(DevHandle handle) { return CloseHandle(handle, false); }
int DevCloseDir(DevHandle handle) { return CloseHandle(handle, true); }

// On a memory card, a folder is removed with the folder call; the file call is tried
// first. The removal counts as done when either call succeeded, so that a removed file
// is not reported as a failure by the folder call that follows it.
int DevRemove(const char* path) {
  char name[kPathSize];
  CopyPath(name, path);
  FitNameToDevice(name, 0);
  int result;
  if (UsesFileXio(name)) {
    result = fileXioRemove(name);
  } else {
    result = fioRemove(name);
    if (StartsWith(name, "mc")) {
      const int folderResult = fioRmdir(name);
      if (result < 0) result = folderResult;
    }
  }
  // Does nothing unless the path is on a card image.
  CleanCardImage(name);
  return result;
}

int DevRemoveDir(const char* path) {
  char name[kPathSize];
  CopyPath(name, path);
  FitNameToDevice(name, 0);
  const int result = UsesFileXio(name) ? fileXioRmdir(name) : fioRmdir(name);
  CleanCardImage(name);
  return result;
}

// Returns the slot already holding the partition, else takes a free one, else replaces the first
// that is neither latest nor reserved. With A to D in slots 0 to 3, slot 0 reserved and B in slot
// 1 used last, mounting E replaces C in slot 2.
int MountPartition(const char* partition) {
  for (int slot = 0; slot < kPartitionSlotCount; ++slot) {
    if (slotPartition[slot][0] != '\0' && std::strcmp(slotPartition[slot], partition) == 0) {
      latestSlot = slot;
      return slot;
    }
  }
  auto replaceable = [](int slot) { return slot != latestSlot && partitionSlotReservation[slot] < 0; };
  int chosen = -1;
  for (int slot = 0; slot < kPartitionSlotCount && chosen < 0; ++slot)
    if (slotPartition[slot][0] == '\0') chosen = slot;
  for (int slot = 0; slot < kPartitionSlotCount && chosen < 0; ++slot) {
    if (replaceable(slot)) {
      UnmountPartitionSlot(slot);
      chosen = slot;
    }
  }
  char device[8];
  bool mounted = false;
  if (chosen >= 0) {
    SlotDeviceName(chosen, device);
    mounted = fileXioMount(device, partition, 0) >= 0;
  }
  // If the first choice fails, the other replaceable slots are tried in turn. Each is unmounted
  // before its try, so even a failed call may have cost other partitions their slots.
  for (int slot = 0; slot < kPartitionSlotCount && !mounted; ++slot) {
    if (slot == chosen || !replaceable(slot)) continue;
    if (slotPartition[slot][0] != '\0') UnmountPartitionSlot(slot);
    SlotDeviceName(slot, device);
    if (fileXioMount(device, partition, 0) >= 0) {
      mounted = true;
      chosen = slot;
    }
  }
  if (!mounted) return -1;
  // Recorded only after a successful mount, so a failed one does not leave its name in the table.
  CopyPath(slotPartition[chosen], partition);
  latestSlot = chosen;
  return chosen;
}

void UnmountPartitionSlot(int slot) {
  if (slot < 0 || slot >= kPartitionSlotCount) return;
  char device[8];
  SlotDeviceName(slot, device);
  // If the unmount fails the name is kept, and the slot still counts as occupied.
  if (fileXioUmount(device) >= 0) {
    slotPartition[slot][0] = '\0';
    if (latestSlot == slot) latestSlot = -1;
  }
}

// Card images go first, because their files may lie in the partitions unmounted after them.
void UnmountAllBrowserMounts() {
  for (int unit = 0; unit < 2; ++unit) {
    if (!vmcMounted[unit]) continue;
    fileXioUmount(unit == 0 ? "vmc0:" : "vmc1:");
    vmcMounted[unit] = 0;
    for (int& reservation : partitionSlotReservation)
      if (reservation == unit) reservation = -1;
  }
  for (int slot = 0; slot < kPartitionSlotCount; ++slot)
    if (slotPartition[slot][0] != '\0') UnmountPartitionSlot(slot);
  latestSlot = -1;
}

// The pointer leads into the slot table, so its text changes when the slot is unmounted or reused;
// copy it to keep it.
const char* PartitionInSlot(int slot) {
  return slot >= 0 && slot < kPartitionSlotCount ? slotPartition[slot] : "";
}

int LatestPartitionSlot() { return latestSlot; }

void ResetPartitionSlots() {
  for (auto& name : slotPartition) name[0] = '\0';
  for (int& reservation : partitionSlotReservation) reservation = -1;
  vmcMounted[0] = vmcMounted[1] = 0;
  latestSlot = -1;
}
