/*
 * Turns a KST:/ path into a real one by trying a fixed order of places and taking the first where
 * the file opens.
 */
#include "main/launch/kst_path.h"

#include <cstdio>
#include <initializer_list>
#include <cstring>

#include "main/browser/device_io/device_io.h"
#include "main/config/settings.h"

bool FileOpens(const char* path) {
  const DevHandle handle = DevOpen(path, FIO_O_RDONLY);
  if (handle < 0) return false;
  DevClose(handle);
  return true;
}

int ResolveKstPath(char* out, const char* in) {
  char input[kPathSize];
  // Working from a copy lets out and in be the same buffer.
  std::snprintf(input, sizeof input, "%s", in);
  if (std::strncmp(input, "KST:/", 5) != 0) {
    std::snprintf(out, kPathSize, "%s", input);
    return -1;
  }
  const char* rest = input + 5;
  char tried[kPathSize];
  // Joined without a separator, so KestrelDir must bring its own: mass:APPS/ and X.ELF give
  // mass:APPS/X.ELF.
  std::snprintf(tried, sizeof tried, "%s%s", KestrelDir, rest);
  if (FileOpens(tried)) {
    std::snprintf(out, kPathSize, "%s", tried);
    return 1;
  }
  // The card that holds the launch directory is tried first, otherwise card 0.
  const int firstUnit = std::strncmp(KestrelDir, "mc1", 3) == 0 ? 1 : 0;
  for (int unit : {firstUnit, 1 - firstUnit}) {
    std::snprintf(tried, sizeof tried, "mc%d:/SYS-CONF/%s", unit, rest);
    if (FileOpens(tried)) {
      std::snprintf(out, kPathSize, "%s", tried);
      return 1;
    }
  }
  std::snprintf(out, kPathSize, "%s", input);
  return 0;
}
