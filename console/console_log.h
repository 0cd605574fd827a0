// A console's text output kept for tests (bounded), and echoed to standard error when the
// named environment variable is set.
#pragma once

#include <cstdarg>
#include <mutex>
#include <string>

struct ConsoleLog {
  const char* echoVariable;
  std::mutex mutex;
  std::string text;
};

int ConsoleLogVPrintf(ConsoleLog& log, const char* format, va_list args);
std::string ConsoleLogText(ConsoleLog& log);
void ConsoleLogClear(ConsoleLog& log);
