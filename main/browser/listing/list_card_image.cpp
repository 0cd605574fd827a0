// Card images (vmc0:, vmc1:): the driver reports memory-card attribute words, which the
// entries keep unchanged.
#include <cstring>

#include "main/browser/listing/device_listers.h"
#include "main/browser/listing/file_list.h"
#include "main/platform/filexio.h"

// Writes at most room entries and returns how many; a folder that does not open gives 0 and leaves
// the listing flags alone.
int ListCardImage(const char* path, FileEntry* entries, int room) {
  const int fd = fileXioDopen(path);
  if (fd < 0) return 0;
  int made = 0;
  iox_dirent_t dirent;
  while (made < room && fileXioDread(fd, &dirent) > 0) {
    dirent.name[sizeof dirent.name - 1] = '\0';
    const uint32_t mode = dirent.stat.mode;
    const bool folder = (mode & kAttrFolder) != 0;
    if (folder && IsDotName(dirent.name)) continue;
    // Records marked neither folder nor file are left out.
    if (!folder && (mode & kAttrFile) == 0) continue;
    // Only the low 16 bits of the mode are kept as attributes, and folders get size 0.
    FillEntry(entries[made++], dirent.name, static_cast<uint16_t>(mode), folder ? 0 : dirent.stat.size,
              dirent.stat.ctime, dirent.stat.mtime);
  }
  fileXioDclose(fd);
  listing.sizesValid = listing.timesValid = true;
  return made;
}
