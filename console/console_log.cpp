/*
 * Formats console output into a bounded log under its mutex and can echo it to standard error.
 */
#include "console/console_log.h"

#include <cstdio>
#include <cstdlib>

int ConsoleLogVPrintf(ConsoleLog& log, const char* format, va_list args) {
  char line[2048];
  const int length = std::vsnprintf(line, sizeof line, format, args);
  {
    std::lock_guard<std::mutex> guard(log.mutex);
    log.text += line;
    // Past 1 MiB the older half is dropped, so the latest output stays.
    if (log.text.size() > (1u << 20)) log.text.erase(0, log.text.size() / 2);
  }
  if (std::getenv(log.echoVariable) != nullptr) std::fputs(line, stderr);
  return length;
}

std::string ConsoleLogText(ConsoleLog& log) {
  std::lock_guard<std::mutex> guard(log.mutex);
  return log.text;
}

void ConsoleLogClear(ConsoleLog& log) {
  std::lock_guard<std::mutex> guard(log.mutex);
  log.text.clear();
}
