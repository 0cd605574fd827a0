/*
 * Formats IOP print output, appends it to a text buffer guarded by a mutex, and can copy it to
 * stderr; the buffer can be read back or cleared.
 */
#include "console/iop_console.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <mutex>

#include "iop/platform/iop_stdio.h"

namespace {
std::mutex consoleMutex;
std::string consoleText;
}  // namespace

int iop_printf(const char* format, ...) {
  char line[2048];
  va_list args;
  va_start(args, format);
  const int length = std::vsnprintf(line, sizeof line, format, args);
  va_end(args);
  {
    std::lock_guard<std::mutex> guard(consoleMutex);
    consoleText += line;
    // Past 1 MiB the older half is dropped, which bounds the buffer without erasing on each print.
    if (consoleText.size() > (1u << 20)) consoleText.erase(0, consoleText.size() / 2);
  }
  if (std::getenv("KESTREL_IOP_CONSOLE") != nullptr) std::fputs(line, stderr);
  return length;
}

std::string IopConsoleText() {
  std::lock_guard<std::mutex> guard(consoleMutex);
  return consoleText;
}

void IopConsoleClear() {
  std::lock_guard<std::mutex> guard(consoleMutex);
  consoleText.clear();
}
