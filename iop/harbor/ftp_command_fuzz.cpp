// Splits arbitrary command lines and joins and applies their arguments as paths of the
// FTP view: the first line of the input is the working directory, the second the
// command line. Nothing may read or write past a buffer, and the working directory must
// stay a well-formed text of at most 255 characters.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "iop/harbor/fs_view.h"
#include "iop/harbor/ftp_command_parse.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string input(reinterpret_cast<const char*>(data), size);
  const size_t newline = input.find('\n');
  std::string wdText = newline == std::string::npos ? "/" : input.substr(0, newline);
  const std::string line = newline == std::string::npos ? input : input.substr(newline + 1);
  wdText = wdText.c_str();  // up to the first NUL, as a text
  if (wdText.size() >= kFsWorkingDirSize) wdText.resize(kFsWorkingDirSize - 1);

  FtpCommandLine parsed;
  const char* text = line.c_str();
  if (!ParseFtpCommandLine(text, &parsed)) return 0;
  if (std::strlen(parsed.code) > 4) std::abort();
  const char* argument = parsed.argument == nullptr ? "" : parsed.argument;
  if (parsed.argument != nullptr && (argument <= text || argument > text + std::strlen(text)))
    std::abort();

  char joined[kFsPathSize];
  if (FsJoinPath(wdText.c_str(), argument, joined, sizeof joined)) {
    if (std::strlen(joined) >= sizeof joined) std::abort();
    FsSplitPath split;
    const int kind = FsSplitFtpPath(joined, &split);
    if (kind == kFsUnitPath && split.devicePath[0] != '/') std::abort();
  }

  char wd[kFsWorkingDirSize];
  std::memcpy(wd, wdText.c_str(), wdText.size() + 1);
  const bool wasAbsolute = wd[0] == '/';
  if (FsApplyChangeDirectory(wd, argument)) {
    const size_t length = strnlen(wd, sizeof wd);
    if (length >= sizeof wd) std::abort();
    if (argument[0] == '/' && wd[length - 1] != '/') std::abort();
    if (wasAbsolute && wd[0] != '/') std::abort();
  } else if (std::strcmp(wd, wdText.c_str()) != 0) {
    std::abort();  // a refused change leaves the working directory as it was
  }
  return 0;
}
