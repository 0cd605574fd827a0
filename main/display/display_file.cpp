/*
 * Opens, reads and closes the display's files through the device layer, after turning a console
 * path into one the device accepts. A successful open is paired with CloseDisplayFile, and the
 * device can be released once the picture is read.
 */
#include "main/display/display_file.h"

#include <cstring>

#include "main/browser/device_io/device_io.h"
#include "main/config/settings.h"
#include "main/platform/libcdvd.h"

int OpenDisplayFile(const char* path, char* resolved) {
  // Emptied first, so resolved is a valid string whatever the preparation does.
  resolved[0] = '\0';
  if (PreparePath(path, resolved) < 0) return -1;
  return DevOpen(resolved, FIO_O_RDONLY);
}

int ReadDisplayFile(int handle, void* buffer, int length) { return DevRead(handle, buffer, length); }

int SeekDisplayFile(int handle, int offset, int whence) { return DevSeek(handle, offset, whence); }

void CloseDisplayFile(int handle) { DevClose(handle); }

int DisplayFileSize(int handle) {
  const int size = SeekDisplayFile(handle, 0, FIO_SEEK_END);
  SeekDisplayFile(handle, 0, FIO_SEEK_SET);
  return size;
}

void ReleaseDeviceAfterPicture(const char* path) {
  if (std::strncmp(path, "cdfs", 4) == 0) CDVD_Stop();
  if (std::strncmp(path, "hdd0:/", 6) == 0) UnmountPartitionSlot(0);
}
