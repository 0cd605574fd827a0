/*
 * Copies up to four characters of the command word and points the argument into the caller's text,
 * which must outlive the result.
 */
#include "iop/harbor/ftp_command_parse.h"

bool ParseFtpCommandLine(const char* line, FtpCommandLine* out) {
  out->code[0] = '\0';
  out->argument = nullptr;
  const char* word = line;
  while (*word == ' ') ++word;
  if (*word == '\0') return false;
  const char* end = word;
  while (*end != '\0' && *end != ' ') ++end;
  int length = 0;
  for (const char* c = word; c < end && length < 4; ++c) {
    const char ch = *c;
    out->code[length++] = (ch >= 'A' && ch <= 'Z') ? static_cast<char>(ch - 'A' + 'a') : ch;
  }
  out->code[length] = '\0';
  // Exactly one space is dropped, so "CWD  a" with two spaces gives the argument " a".
  if (*end == ' ' && end[1] != '\0') out->argument = end + 1;
  return true;
}
