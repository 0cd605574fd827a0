// Splitting one FTP command line into its command code and argument.
#pragma once

struct FtpCommandLine {
  char code[5];          // the command word's first four characters, lower-cased
  const char* argument;  // the rest of the line after the word's space; null when absent
};

// False when the line holds no command word (empty, or spaces only).
bool ParseFtpCommandLine(const char* line, FtpCommandLine* out);
