// A scratch folder for one benchmark run, $TMPDIR/kestrel-NAME-XXXXXX, that goes away
// however the run ends: at a normal end, an error exit, Ctrl-C or kill -9. A small
// watcher process, forked here, waits for the benchmark to be gone (its end of a pipe
// closes) and then removes the folder. Call it first in main, before any thread starts.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <string>

inline std::string BenchScratchFolder(const char* name) {
  std::error_code error;
  std::string pattern = (std::filesystem::temp_directory_path(error) / ("kestrel-" + std::string(name) + "-XXXXXX")).string();
  if (mkdtemp(pattern.data()) == nullptr) return {};
  int ends[2];
  if (pipe2(ends, O_CLOEXEC) != 0) return pattern;
  const pid_t watcher = fork();
  if (watcher == 0) {
    close(ends[1]);
    // Signals meant for the benchmark (Ctrl-C reaches the whole process group) do not
    // stop the clean-up.
    signal(SIGINT, SIG_IGN);
    signal(SIGTERM, SIG_IGN);
    signal(SIGHUP, SIG_IGN);
    char byte;
    while (read(ends[0], &byte, 1) != 0 && errno == EINTR) {
    }
    std::error_code ignored;
    std::filesystem::remove_all(pattern, ignored);
    _exit(0);
  }
  close(ends[0]);  // the write end stays open, unseen by programs the benchmark starts
  return pattern;
}
