/*
 * Turns a negative console result code into a phrase for an error message; a code without a case
 * gets the default text.
 */
#include "console/tools/image_open_error.h"

#include "main/platform/io_common.h"

const char* ImageOpenReason(int code) {
  // Codes arrive negated, so -IO_ENOENT matches IO_ENOENT here.
  switch (-code) {
    case IO_ENOENT: return "missing";
    case IO_EISDIR: return "a folder, not a file";
    case IO_EACCES: return "permission denied";
    case IO_ENOTDIR: return "a path component is not a folder";
    case IO_EROFS: return "read-only file system";
    case IO_ENOSPC: return "the host's file system is full";
    case IO_EBUSY: return "in use by another program";
    default: return "not a readable image file";
  }
}
