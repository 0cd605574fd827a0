// The hard disk: "hdd0:/" lists the partitions the browser shows; a folder inside a
// partition is listed through the pfs slot the partition is mounted on.
#include <cstdio>
#include <cstring>

#include "main/browser/device_io/device_io.h"
#include "main/browser/listing/device_listers.h"
#include "main/browser/listing/file_list.h"
#include "main/browser/listing/partition_list.h"
#include "main/config/settings.h"
#include "main/platform/filexio.h"
#include "main/startup/modules.h"

// Returns the number of entries written, at most room; a partition that does not mount or a folder
// that does not open gives 0.
int ListPartitionFolder(const char* path, FileEntry* entries, int room) {
  // The partition names must be there before the top can be listed, and the disk modules before
  // the partitions can be read.
  if (!partitionListBuilt) {
    LoadHddModules();
    ListPartitions();
  }
  // The top must be handled before the split, which refuses a path without a partition name.
  if (std::strcmp(path, "hdd0:/") == 0) {
    int made = 0;
    for (int i = 0; i < partitionCount && made < room; ++i)
      FillEntry(entries[made++], PartitionNames[i], kSynthFolderAttr, 0);
    return made;
  }
  char partition[kPathSize];
  const char* rest = nullptr;
  if (!SplitPartitionPath(path, partition, &rest)) return 0;
  const int slot = MountPartition(partition);
  if (slot < 0) return 0;
  char inner[kPathSize];
  // For "hdd0:/PART/SAVES/" on slot 1 this is "pfs1:/SAVES/".
  std::snprintf(inner, sizeof inner, "pfs%d:/%s", slot, rest);

  const int fd = fileXioDopen(inner);
  if (fd < 0) return 0;
  int made = 0;
  iox_dirent_t dirent;
  while (made < room && fileXioDread(fd, &dirent) > 0) {
    dirent.name[sizeof dirent.name - 1] = '\0';
    const uint32_t mode = dirent.stat.mode;
    // Here the mode holds file-system type bits, not card attributes, so entries get the synthetic
    // ones. Anything neither folder nor regular file is passed over.
    if ((mode & FIO_S_IFDIR) != 0) {
      if (IsDotName(dirent.name)) continue;
      FillEntry(entries[made++], dirent.name, kSynthFolderAttr, 0, dirent.stat.ctime, dirent.stat.mtime);
    } else if ((mode & FIO_S_IFREG) != 0) {
      FillEntry(entries[made++], dirent.name, kSynthFileAttr, dirent.stat.size, dirent.stat.ctime,
                dirent.stat.mtime);
    }
  }
  fileXioDclose(fd);
  listing.sizesValid = listing.timesValid = true;
  return made;
}
