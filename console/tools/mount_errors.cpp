/*
 * Pairs the codes by symbol rather than by number, because the two sides number some errors
 * differently: console code -90 matches IO_ENOTEMPTY and leaves as the host's own -ENOTEMPTY.
 */
#include "console/tools/mount_errors.h"

#include <cerrno>

#include "main/platform/io_common.h"

// Expects a failure: 0 or a positive code matches no case and would come out as -EIO.
int HostErrorOf(int consoleCode) {
  switch (-consoleCode) {
    case IO_EPERM: return -EPERM;
    case IO_ENOENT: return -ENOENT;
    case IO_ENXIO: return -ENXIO;
    case IO_EBADF: return -EBADF;
    case IO_ENOMEM: return -ENOMEM;
    case IO_EACCES: return -EACCES;
    case IO_EBUSY: return -EBUSY;
    case IO_EEXIST: return -EEXIST;
    case IO_EXDEV: return -EXDEV;
    case IO_ENODEV: return -ENODEV;
    case IO_ENOTDIR: return -ENOTDIR;
    case IO_EISDIR: return -EISDIR;
    case IO_EINVAL: return -EINVAL;
    case IO_EMFILE: return -EMFILE;
    case IO_EFBIG: return -EFBIG;
    case IO_ENOSPC: return -ENOSPC;
    case IO_EROFS: return -EROFS;
    case IO_ENAMETOOLONG: return -ENAMETOOLONG;
    case IO_ENOTEMPTY: return -ENOTEMPTY;
    case IO_ENOSYS: return -ENOSYS;
    case IO_ENOTSUP: return -ENOTSUP;
    default: return -EIO;
  }
}
