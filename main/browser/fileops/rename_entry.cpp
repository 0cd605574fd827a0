/*
 * Renames one entry inside its folder by joining the folder with the old and the new name and
 * letting the device kind of the old path choose the means. Partitions and card images share one
 * rename call, while memory cards and the host have helpers of their own. Other devices get -1.
 */
#include "main/browser/fileops/rename_entry.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "main/browser/device_io/device_io.h"
#include "main/browser/fileops/op_paths.h"
#include "main/config/settings.h"
#include "main/platform/fileio.h"
#include "main/platform/filexio.h"
#include "main/platform/libmc.h"

namespace {

bool Opens(const char* path) {
  DevHandle handle = DevOpenDir(path);
  if (handle >= 0) {
    DevCloseDir(handle);
    return true;
  }
  handle = DevOpen(path, FIO_O_RDONLY);
  if (handle < 0) return false;
  DevClose(handle);
  return true;
}

// Looks for the new name first, as a folder and then as a file, and returns -17 if either opens.
// The change is made on a copy of the listed record, so the caller's entry keeps its old name.
int RenameOnCard(const char* oldPath, const char* newPath, const FileEntry& entry, const char* newName) {
  if (Opens(newPath)) return -17;
  EntryStat record = entry.stats;
  // Without the clearing, a shorter name would keep the old tail: "AB" over "SAVES" would read
  // "ABVES".
  std::memset(record.EntryName, 0, sizeof record.EntryName);
  std::memcpy(record.EntryName, newName, std::min<size_t>(std::strlen(newName), sizeof record.EntryName));
  char inner[kPathSize];
  PathAfterDevice(oldPath, inner);
  return CardRequestResult(mcSetFileInfo(CardPortOf(oldPath), 0, inner, &record, MC_SFI_NAME));
}

// Rewrites newPath in place, while oldPath is copied first.
int RenameOnHost(const char* oldPath, char* newPath, bool folder) {
  char path[kPathSize];
  std::snprintf(path, sizeof path, "%s", oldPath);
  HostSeparators(path);
  HostSeparators(newPath);
  const int fd = folder ? fioDopen(path) : fioOpen(path, FIO_O_RDONLY);
  if (fd < 0) return fd;
  const int result = fioIoctl(fd, kHostRenameRequest, newPath);
  if (folder)
    fioDclose(fd);
  else
    fioClose(fd);
  return result;
}

}  // namespace

int RenameEntry(const char* folder, const FileEntry& entry, const char* newName) {
  char oldPath[kPathSize];
  char newPath[kPathSize];
  JoinOpPath(oldPath, folder, entry.name);
  JoinOpPath(newPath, folder, newName);
  switch (DeviceOfPath(oldPath)) {
    case OpDevice::Partition:
    case OpDevice::CardImage:
      return fileXioRename(oldPath, newPath);
    case OpDevice::MemoryCard:
      return RenameOnCard(oldPath, newPath, entry, newName);
    case OpDevice::Host:
      return RenameOnHost(oldPath, newPath, IsFolder(entry));
    default:
      return -1;
  }
}
