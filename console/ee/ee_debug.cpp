// The EE's debug console: kept for tests, echoed to standard error when
// KESTREL_EE_CONSOLE is set.
#include "console/ee/ee_debug_log.h"

#include <cstdarg>

#include "console/console_log.h"
#include "main/platform/ee_debug.h"

namespace {
ConsoleLog eeLog{"KESTREL_EE_CONSOLE", {}, {}};
}  // namespace

int EeDebugPrintf(const char* format, ...) {
  va_list args;
  va_start(args, format);
  const int length = ConsoleLogVPrintf(eeLog, format, args);
  va_end(args);
  return length;
}

std::string EeDebugText() { return ConsoleLogText(eeLog); }
void EeDebugClear() { ConsoleLogClear(eeLog); }
