/*
 * A single switch turns the errno of a failed host call into the negated IO_ code that device
 * callbacks return.
 */
#include "console/devices/host_errors.h"

#include <cerrno>

#include "main/platform/io_common.h"

int ConsoleErrorFromErrno(int hostErrno) {
  switch (hostErrno) {
    case ENOENT: return -IO_ENOENT;
    case EACCES: case EPERM: return -IO_EACCES;
    case EEXIST: return -IO_EEXIST;
    case ENOTDIR: return -IO_ENOTDIR;
    case EISDIR: return -IO_EISDIR;
    case EINVAL: return -IO_EINVAL;
    case EMFILE: case ENFILE: return -IO_EMFILE;
    case ENOSPC: case EDQUOT: return -IO_ENOSPC;
    case EROFS: return -IO_EROFS;
    case ENOTEMPTY: return -IO_ENOTEMPTY;
    case ENAMETOOLONG: return -IO_ENAMETOOLONG;
    case EXDEV: return -IO_EXDEV;
    case EBUSY: return -IO_EBUSY;
    case ENOMEM: return -IO_ENOMEM;
    case EFBIG: case EOVERFLOW: return -IO_EFBIG;
    // A loop of symbolic links reads as a missing entry; codes with no case of their own become
    // -IO_EIO.
    case ELOOP: return -IO_ENOENT;
    default: return -IO_EIO;
  }
}
