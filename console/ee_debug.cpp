// The EE's debug console: kept for tests, echoed to standard error when
// KESTREL_EE_CONSOLE is set.
#include "console/ee_debug_log.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <mutex>

#include "main/platform/ee_debug.h"

namespace {
std::mutex logMutex;
std::string logText;
}  // namespace

int EeDebugPrintf(const char* format, ...) {
  // Longer text is cut to 2047 characters, yet the returned length is that of the uncut text.
  char line[2048];
  va_list args;
  va_start(args, format);
  const int length = std::vsnprintf(line, sizeof line, format, args);
  va_end(args);
  {
    std::lock_guard<std::mutex> guard(logMutex);
    logText += line;
    // Past 1 MiB the older half is dropped, which bounds the log and keeps the newest text.
    if (logText.size() > (1u << 20)) logText.erase(0, logText.size() / 2);
  }
  if (std::getenv("KESTREL_EE_CONSOLE") != nullptr) std::fputs(line, stderr);
  return length;
}

std::string EeDebugText() {
  std::lock_guard<std::mutex> guard(logMutex);
  // The copy is made while the lock is held.
  return logText;
}

void EeDebugClear() {
  std::lock_guard<std::mutex> guard(logMutex);
  logText.clear();
}
