// A scratch file for one fuzz run: made in /tmp, removed from its folder at once and
// reached through its open descriptor, so that nothing is left behind however the run
// ends.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <string>

#include <unistd.h>

inline std::string FuzzScratchFile(const char* name) {
  std::string pattern = std::string("/tmp/kestrel-") + name + "-XXXXXX";
  const int fd = mkstemp(pattern.data());
  if (fd < 0) abort();
  std::remove(pattern.c_str());
  return "/proc/self/fd/" + std::to_string(fd);
}
