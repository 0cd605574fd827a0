/*
 * Puts one non-blocking lock over a whole image file and words the messages for a lock that is
 * refused or left out.
 */
#include "console/devices/image_lock.h"

#include <fcntl.h>

#include <cerrno>

#include "console/devices/host_errors.h"
#include "main/platform/io_common.h"

int TakeImageLock(int fd, ImageLockKind kind) {
  struct flock lock {};
  lock.l_type = kind == ImageLockKind::kExclusive ? F_WRLCK : F_RDLCK;
  lock.l_whence = SEEK_SET;
  lock.l_start = 0;
  lock.l_len = 0;  // the whole file, however long it grows
  lock.l_pid = 0;  // required by open-file-description locks
  // F_OFD_SETLK returns at once instead of waiting. A conflicting lock shows as EAGAIN or EACCES
  // and becomes busy; other failures keep their own code.
  if (fcntl(fd, F_OFD_SETLK, &lock) == 0) return 0;
  if (errno == EAGAIN || errno == EACCES) return -IO_EBUSY;
  return ConsoleErrorFromErrno(errno);
}

std::string ImageInUseMessage(const std::string& image) {
  return image + " is in use by another program (a console window, a runner or another command); "
                 "try again when it has finished";
}

std::string ImageSharedWarning(const std::string& image) {
  return image + " is looked at without a lock (--shared): if another program is changing it, "
                 "what is shown may be changing too";
}
