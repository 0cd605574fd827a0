/*
 * Deletes an entry by joining folder and name into a path and choosing the removal call by that
 * path's device. A folder is first listed and emptied by recursion, and only then removed itself,
 * so a removal call meets it without its children. The first failure ends the walk and passes up
 * through every level as a negative code, leaving the enclosing folders in place.
 */
#include "main/browser/fileops/delete_entry.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "main/browser/device_io/device_io.h"
#include "main/browser/listing/entry_listing.h"
#include "main/browser/fileops/op_paths.h"
#include "main/config/settings.h"
#include "main/platform/fileio.h"
#include "main/platform/filexio.h"
#include "main/platform/libmc.h"

namespace {

int DeleteOnCard(const char* path) {
  char inner[kPathSize];
  PathAfterDevice(path, inner);
  return CardRequestResult(mcDelete(CardPortOf(path), 0, inner));
}

int RemoveFolderItself(const char* folder, const FileEntry& entry, const char* path) {
  switch (DeviceOfPath(path)) {
    case OpDevice::MemoryCard: return DeleteOnCard(path);
    case OpDevice::Partition: return fileXioRmdir(path);
    case OpDevice::CardImage: return DevRemoveDir(path);  // also cleans the image
    case OpDevice::Mass: {
      char plain[kPathSize];
      // Joined from the folder and the listed name directly, without the name fitting that
      // JoinOpPath applied to path.
      std::snprintf(plain, sizeof plain, "%s%s", folder, entry.name);
      int result = fioRmdir(plain);
      if (result < 0 && std::strncmp(folder, "mass:", 5) == 0) {
        // folder + 5 skips "mass:", so "mass:DIR/" with SUB is tried again as "mass0:DIR/SUB".
        std::snprintf(plain, sizeof plain, "mass0:%s%s", folder + 5, entry.name);
        result = fioRmdir(plain);
      }
      return result;
    }
    case OpDevice::Host: {
      char plain[kPathSize];
      std::snprintf(plain, sizeof plain, "%s%s", folder, entry.name);
      return fioRmdir(plain);
    }
    default: return -1;
  }
}

int RemoveFile(char* path) {
  switch (DeviceOfPath(path)) {
    case OpDevice::MemoryCard: return DeleteOnCard(path);
    case OpDevice::Partition: return fileXioRemove(path);
    case OpDevice::CardImage: return DevRemove(path);  // also cleans the image
    case OpDevice::Mass: return fioRemove(path);
    // The separators are changed in the caller's buffer, which is why path is not const here.
    case OpDevice::Host: HostSeparators(path); return fioRemove(path);
    default: return -1;
  }
}

}  // namespace

int DeleteEntry(const char* folder, const FileEntry& entry) {
  char path[kPathSize];
  JoinOpPath(path, folder, entry.name);
  if (!IsFolder(entry)) return RemoveFile(path);
  char inside[kPathSize];
  // The trailing "/" lets each child's name be appended directly at the next level.
  std::snprintf(inside, sizeof inside, "%s/", path);
  std::vector<FileEntry> entries;
  if (ListEntriesOf(inside, &entries) < 0) return -1;
  for (const FileEntry& child : entries)
    if (DeleteEntry(inside, child) < 0) return -1;
  return RemoveFolderItself(folder, entry, path);
}
