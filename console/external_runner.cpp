/*
 * Finds or makes a host file for a program's device path and runs a command on it.
 * HostFileForProgram returns the host file itself or a copy in a folder named after the process
 * id, and RunExternalCommand appends that path as the last argument and waits for the child.
 * RemoveTemporaryProgramCopy belongs after the run, as it deletes the folder with the copy.
 */
#include "console/external_runner.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "console/iop/elf_loader_model.h"
#include "console/devices/host_folder_device.h"
#include "console/iop/standin_modules.h"

// Quotes group blanks and may sit inside a word: run "a b"c "" gives run, a bc and an empty word.
// An unclosed quote takes in the rest of the line.
std::vector<std::string> SplitCommandLine(const std::string& command) {
  std::vector<std::string> words;
  std::string word;
  bool inWord = false;
  bool quoted = false;
  for (char c : command) {
    if (c == '"') {
      quoted = !quoted;
      inWord = true;
    } else if (!quoted && (c == ' ' || c == '\t')) {
      if (inWord) words.push_back(word);
      word.clear();
      inWord = false;
    } else {
      word += c;
      inWord = true;
    }
  }
  if (inWord) words.push_back(word);
  return words;
}

int RunExternalCommand(const std::string& command, const std::string& hostFile, std::string* error) {
  std::vector<std::string> words = SplitCommandLine(command);
  const auto fail = [&](const std::string& reason) {
    if (error != nullptr) *error = reason;
    return -1;
  };
  if (words.empty()) return fail("the command is empty");
  words.push_back(hostFile);
  std::vector<char*> argv;
  // argv points into the strings of words, so words must not change from here on.
  for (std::string& w : words) argv.push_back(w.data());
  argv.push_back(nullptr);
  // The child reports a failed exec through a pipe that a successful exec closes.
  int report[2];
  if (pipe2(report, O_CLOEXEC) != 0) return fail(std::strerror(errno));
  std::fflush(nullptr);
  const pid_t child = fork();
  if (child < 0) {
    const int cause = errno;
    close(report[0]);
    close(report[1]);
    return fail(std::strerror(cause));
  }
  if (child == 0) {
    close(report[0]);
    execvp(argv[0], argv.data());
    const int cause = errno;
    if (write(report[1], &cause, sizeof cause) < 0) _exit(127);
    _exit(127);
  }
  // The parent's write end has to be closed, or the read below would never see the end of the pipe
  // after a successful exec.
  close(report[1]);
  int cause = 0;
  ssize_t got;
  do got = read(report[0], &cause, sizeof cause);
  while (got < 0 && errno == EINTR);
  close(report[0]);
  int status = 0;
  while (waitpid(child, &status, 0) < 0)
    if (errno != EINTR) return fail(std::strerror(errno));
  // A whole errno value in the pipe means exec failed. This is checked after waitpid so that the
  // child is reaped in that case too.
  if (got == static_cast<ssize_t>(sizeof cause)) return fail(std::strerror(cause));
  // A child ended by a signal gives -1 and leaves error unset.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

namespace {

std::filesystem::path TemporaryCopyFolder() {
  std::error_code error;
  return std::filesystem::temp_directory_path(error) / ("kestrel-started-" + std::to_string(getpid()));
}

}  // namespace

void RemoveTemporaryProgramCopy(const std::string& hostFile) {
  const std::filesystem::path folder = TemporaryCopyFolder();
  // Only a file directly inside this process's copy folder leads to a removal; a program's own
  // host file is left alone.
  if (std::filesystem::path(hostFile).parent_path() != folder) return;
  std::error_code error;
  std::filesystem::remove_all(folder, error);
}

std::string HostFileForProgram(const std::string& devicePath) {
  std::string path = devicePath;
  const std::string redirected = FakehostRedirectedPath(path);
  if (!redirected.empty()) path = redirected;
  std::string direct = HostPathOfDevicePath(path);
  if (!direct.empty() && std::filesystem::is_regular_file(direct)) return direct;
  std::vector<unsigned char> bytes;
  if (ReadDeviceFile(path, &bytes) < 0) return "";
  // Keeps what follows the last separator and cuts a version suffix: "cdrom0:\GAME.ELF;1" becomes
  // "GAME.ELF".
  std::string name = path.substr(path.find_last_of(":/\\") + 1);
  const size_t version = name.find(';');
  if (version != std::string::npos) name.resize(version);
  if (name.empty()) name = "program.elf";
  std::error_code error;
  const std::filesystem::path folder = TemporaryCopyFolder();
  std::filesystem::create_directories(folder, error);
  const std::filesystem::path file = folder / name;
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  if (!out) return "";
  return file.string();
}
