/*
 * Flushes the folder entry, not the file, so a name without '/' syncs "." and "/a" syncs "/".
 */
#include "console/devices/folder_sync.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "console/devices/host_errors.h"

int SyncFolderOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
  const int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return ConsoleErrorFromErrno(errno);
  // errno is turned into a code before close, which could change it.
  const int rc = fsync(fd) == 0 ? 0 : ConsoleErrorFromErrno(errno);
  close(fd);
  return rc;
}
