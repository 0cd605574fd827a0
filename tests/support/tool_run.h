// The command-line tools run as users run them: `kestrel ARGS` as a process of its own,
// with what it printed and its exit status; and the bytes of image files at offsets.
#pragma once

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

struct ToolRun {
  int code = -1;
  std::string out;
  std::string err;
};

// Runs `PREFIX kestrel ARGUMENTS` through the shell (ARGUMENTS quoted as the caller
// needs). Standard error is kept apart, or joined to `out` with `mergeErr`. PREFIX may
// set variables or limits ("TZ=UTC0 ", "ulimit -f 64; ").
inline ToolRun RunKestrel(const std::string& arguments, bool mergeErr = false, const std::string& prefix = "") {
  char errFile[] = "/tmp/kestrel-tool-err-XXXXXX";
  const int fd = mkstemp(errFile);
  if (fd >= 0) close(fd);
  const std::string command = prefix + KESTREL_BINARY + " " + arguments +
                              (mergeErr ? std::string(" 2>&1") : std::string(" 2>'") + errFile + "'");
  ToolRun run;
  if (std::FILE* pipe = popen(command.c_str(), "r")) {
    char buffer[4096];
    size_t got;
    while ((got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) run.out.append(buffer, got);
    const int status = pclose(pipe);
    run.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  std::ifstream err(errFile, std::ios::binary);
  std::stringstream bytes;
  bytes << err.rdbuf();
  run.err = bytes.str();
  std::remove(errFile);
  return run;
}

// A path in single quotes for the shell.
inline std::string Quoted(const std::string& path) { return "'" + path + "'"; }

// The whole file, or `length` bytes of it from `offset`.
inline std::string ReadFileBytes(const std::string& path, long offset = 0, size_t length = std::string::npos) {
  std::ifstream in(path, std::ios::binary);
  in.seekg(offset);
  std::string bytes;
  if (length == std::string::npos) {
    std::stringstream all;
    all << in.rdbuf();
    return all.str();
  }
  bytes.resize(length);
  in.read(bytes.data(), static_cast<std::streamsize>(length));
  bytes.resize(static_cast<size_t>(in.gcount()));
  return bytes;
}

inline void WriteFileBytes(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

// Overwrites bytes of a file in place, leaving the rest as it is.
inline void PatchFileBytes(const std::string& path, long offset, const std::string& bytes) {
  std::fstream file(path, std::ios::binary | std::ios::in | std::ios::out);
  file.seekp(offset);
  file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}
