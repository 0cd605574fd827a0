#include "console/external_runner.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "console/elf_loader_model.h"
#include "console/host_folder_device.h"
#include "console/standin_modules.h"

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

int RunExternalCommand(const std::string& command, const std::string& hostFile) {
  std::vector<std::string> words = SplitCommandLine(command);
  if (words.empty()) return -1;
  words.push_back(hostFile);
  std::vector<char*> argv;
  for (std::string& w : words) argv.push_back(w.data());
  argv.push_back(nullptr);
  std::fflush(nullptr);
  const pid_t child = fork();
  if (child < 0) return -1;
  if (child == 0) {
    execvp(argv[0], argv.data());
    _exit(127);
  }
  int status = 0;
  if (waitpid(child, &status, 0) != child) return -1;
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
