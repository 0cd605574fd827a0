/*
 * Turns sizes and I/O manager failure codes into words for the tools' messages. The functions keep
 * no state and return new strings.
 */
#include "console/tools/tool_text.h"

#include <cstdio>

#include "main/platform/io_common.h"

std::string ReadableSize(uint64_t bytes) {
  static const char* const kUnits[] = {"KiB", "MiB", "GiB", "TiB", "PiB", "EiB"};
  if (bytes < 1024) return std::to_string(bytes) + (bytes == 1 ? " byte" : " bytes");
  double value = static_cast<double>(bytes) / 1024;
  int unit = 0;
  // Stops at EiB, the last of the six units. For example, 8287232 bytes are 8093 KiB, and one more
  // division gives 7.903, printed as "7.9 MiB".
  while (value >= 1024 && unit + 1 < 6) {
    value /= 1024;
    ++unit;
  }
  // Decides whether the decimal is shown: 4096 bytes give exactly 4 and print "4 KiB", 1536 give
  // 1.5 and print "1.5 KiB".
  const bool whole = value == static_cast<double>(static_cast<uint64_t>(value));
  char text[32];
  std::snprintf(text, sizeof text, whole ? "%.0f %s" : "%.1f %s", value, kUnits[unit]);
  return text;
}

std::string BytesWithReadable(uint64_t bytes) {
  return std::to_string(bytes) + " (" + ReadableSize(bytes) + ")";
}

std::string FileErrorReason(int code) {
  // Failure codes arrive negative and the IO_ constants are positive, hence the sign change; the
  // default text prints the code as it came.
  switch (-code) {
    case IO_ENOENT: return "no such file or folder";
    case IO_EEXIST: return "exists already";
    case IO_ENOTDIR: return "not a folder";
    case IO_EISDIR: return "is a folder";
    case IO_ENOTEMPTY: return "the folder is not empty";
    case IO_ENOSPC: return "no room left";
    case IO_EIO: return "read or write error, or a damaged file system";
    case IO_EROFS: return "read-only";
    case IO_EBUSY: return "in use";
    case IO_EINVAL: return "invalid name";
    case IO_ENAMETOOLONG: return "name longer than 255 bytes";
    case IO_EMFILE: return "too many open files";
    case IO_EACCES: return "not allowed";
    default: return "the driver refused the request (error " + std::to_string(code) + ")";
  }
}
