#include "console/tools/card_image_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "console/devices/folder_sync.h"
#include "console/devices/host_errors.h"
#include "main/platform/io_common.h"

int OpenLockedImage(const std::string& path, ImageLockKind kind, bool lock, int* fd) {
  *fd = open(path.c_str(), (kind == ImageLockKind::kExclusive ? O_RDWR : O_RDONLY) | O_CLOEXEC);
  if (*fd < 0) return ConsoleErrorFromErrno(errno);
  const int rc = lock ? TakeImageLock(*fd, kind) : 0;
  if (rc < 0) {
    close(*fd);
    *fd = -1;
  }
  return rc;
}

int CreateZeroImage(const std::string& path, unsigned bytes, int* fd) {
  *fd = open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
  if (*fd < 0) return ConsoleErrorFromErrno(errno);
  // The room is taken now (not a hole), so that a host file system without room for the
  // card says so at once rather than halfway through a write.
  int error = TakeImageLock(*fd, ImageLockKind::kExclusive) == 0 ? 0 : EBUSY;
  if (error == 0) error = posix_fallocate(*fd, 0, static_cast<off_t>(bytes));
  if (error == 0) return 0;
  unlink(path.c_str());
  close(*fd);
  *fd = -1;
  return ConsoleErrorFromErrno(error);
}

std::string NewImagePath(const std::string& path) { return path + ".kestrel-new"; }

int PublishNewImage(const std::string& built, const std::string& path) {
  // A link never replaces a file: an image made meanwhile by another program stays.
  if (link(built.c_str(), path.c_str()) != 0) return ConsoleErrorFromErrno(errno);
  unlink(built.c_str());
  return SyncFolderOf(path);
}
