/*
 * Reads the title out of a save folder's icon.sys and treats a missing, short or unreadable file
 * as having no title.
 */
#include "main/browser/save_title.h"

#include <cstdio>
#include <cstring>

#include "main/browser/device_io.h"
#include "main/browser/op_paths.h"
#include "main/config/settings.h"

int ReadSaveTitle(const char* folder, char title[kSaveTitleSize]) {
  std::memset(title, 0, kSaveTitleSize);
  char path[kPathSize];
  JoinOpPath(path, folder, "icon.sys");
  HostSeparators(path);
  const DevHandle handle = DevOpen(path, FIO_O_RDONLY);
  if (handle < 0) return -1;
  const int size = DevSeek(handle, 0, FIO_SEEK_END);
  int result = -1;
  // The title ends at byte 256, yet a file of exactly 256 bytes is refused too.
  if (size > 256 && DevSeek(handle, 192, FIO_SEEK_SET) == 192 && DevRead(handle, title, 64) == 64) result = 0;
  DevClose(handle);
  title[64] = '\0';
  if (result < 0) title[0] = '\0';
  return result;
}
