// Weak stand-ins for console services whose real implementations live elsewhere in the
// model; a real definition replaces each one at link time.
#include <cstdarg>
#include <cstdio>

#include "main/platform/ee_debug.h"

__attribute__((weak)) int EeDebugPrintf(const char* format, ...) {
  va_list args;
  va_start(args, format);
  const int n = std::vfprintf(stderr, format, args);
  va_end(args);
  return n;
}
