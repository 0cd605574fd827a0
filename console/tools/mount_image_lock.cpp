/*
 * Takes a whole-file lock without waiting, so a conflicting holder is reported at once as busy.
 */
#include "console/tools/mount_image_lock.h"

#include <fcntl.h>

#include <cerrno>

#include "console/devices/host_errors.h"
#include "main/platform/io_common.h"

int LockMountedImage(int fd, bool exclusive) {
  // F_OFD_SETLK fails with EINVAL unless l_pid is 0, hence the zeroing.
  struct flock lock {};
  lock.l_type = exclusive ? F_WRLCK : F_RDLCK;
  lock.l_whence = SEEK_SET;
  lock.l_start = 0;
  lock.l_len = 0;  // the whole file
  if (fcntl(fd, F_OFD_SETLK, &lock) == 0) return 0;
  return errno == EAGAIN || errno == EACCES ? -IO_EBUSY : ConsoleErrorFromErrno(errno);
}

int LockMountedImageExclusive(int fd) { return LockMountedImage(fd, true); }
