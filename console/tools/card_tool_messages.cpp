/*
 * Writes a message to stderr and returns the status its caller can exit with.
 */
#include "console/tools/card_tool_messages.h"

#include <cstdarg>
#include <cstdio>

namespace card_tool {

int Fail(const char* format, ...) {
  std::fputs("kestrel card: ", stderr);
  va_list args;
  va_start(args, format);
  std::vfprintf(stderr, format, args);
  va_end(args);
  std::fputc('\n', stderr);
  return 1;
}

int Usage(const char* what) {
  // A percent sign in what prints as it stands.
  std::fprintf(stderr, "kestrel card: %s\nTry 'kestrel card --help'.\n", what);
  return 2;
}

}  // namespace card_tool
