#include "console/tools/card_image_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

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
  // Zeros written out (not a hole), so that a host file system without room for the
  // card says so now rather than at the first write of a save.
  const std::vector<char> zeros(bytes, 0);
  bool ok = TakeImageLock(*fd, ImageLockKind::kExclusive) == 0;
  int error = ok ? 0 : EBUSY;
  for (size_t done = 0; ok && done < zeros.size();) {
    const ssize_t put = pwrite(*fd, zeros.data() + done, zeros.size() - done, static_cast<off_t>(done));
    ok = put > 0;
    if (ok) done += static_cast<size_t>(put);
    else error = put == 0 ? ENOSPC : errno;
  }
  if (ok && fsync(*fd) != 0) {
    ok = false;
    error = errno;
  }
  if (ok) return 0;
  unlink(path.c_str());
  close(*fd);
  *fd = -1;
  return ConsoleErrorFromErrno(error);
}
