// The IOP's console: kept for tests, echoed to standard error when KESTREL_IOP_CONSOLE is
// set.
#include "console/iop/iop_console.h"

#include <cstdarg>

#include "console/console_log.h"
#include "iop/platform/iop_stdio.h"

namespace {
ConsoleLog iopLog{"KESTREL_IOP_CONSOLE", {}, {}};
}  // namespace

int iop_printf(const char* format, ...) {
  va_list args;
  va_start(args, format);
  const int length = ConsoleLogVPrintf(iopLog, format, args);
  va_end(args);
  return length;
}

std::string IopConsoleText() { return ConsoleLogText(iopLog); }
void IopConsoleClear() { ConsoleLogClear(iopLog); }
