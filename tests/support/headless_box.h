// A console folder ("box") that kestrel runs on headless in its own process with an
// input script: things are put on its devices first in this process, the script's
// "log NAME" lines write draw logs into the test's folder, and the run's report is kept.
#pragma once

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>
#include <sstream>
#include <string>

#include "console/console_model.h"
#include "main/platform/fileio.h"
#include "main/platform/filexio.h"
#include "main/platform/libmc.h"
#include "main/startup/modules.h"
#include "tests/support/temp_folder.h"

struct HeadlessBoxTest : ::testing::Test {
  TempFolder temp;
  std::string output;
  int exitCode = -1;

  void SetUp() override { temp.Write("box/mass/APPS/KESTREL.CNF", "CNF_version = 3\r\n"); }
  std::string Box() const { return temp / "box"; }
  // Runs the console in this process to put things on its devices (cards, disk).
  template <typename Fn>
  void Prepare(Fn fn) {
    ConsoleSettings settings;
    settings.folder = Box();
    settings.bootPath = "mass:/APPS/KESTREL.ELF";  // as the run is started
    ASSERT_GE(LoadConsoleSettings(settings), 0);
    ConsolePowerOn(settings);
    moduleFlags = ModuleFlags{};
    mcInit(0);
    fn();
    ConsolePowerOff();
  }
  static void WriteFile(const char* path, const std::string& bytes, bool extended = false) {
    const int fd = extended ? fileXioOpen(path, FIO_O_WRONLY | FIO_O_CREAT | FIO_O_TRUNC, 0666)
                            : fioOpen(path, FIO_O_WRONLY | FIO_O_CREAT | FIO_O_TRUNC);
    ASSERT_GE(fd, 0) << path;
    if (extended) {
      fileXioWrite(fd, bytes.data(), static_cast<int>(bytes.size()));
      fileXioClose(fd);
    } else {
      fioWrite(fd, bytes.data(), static_cast<int>(bytes.size()));
      fioClose(fd);
    }
  }
  // Runs kestrel headless; "log NAME" lines write into the test's folder.
  void Run(const std::string& script) {
    std::string text = "\n" + script;
    for (size_t at = text.find("\nlog "); at != std::string::npos; at = text.find("\nlog ", at + 1))
      text.insert(at + 5, temp.path + "/");
    temp.Write("script.txt", text.substr(1));
    const std::string command = "cd '" + temp.path + "' && '" KESTREL_BINARY
                                "' --console box --boot mass:/APPS/KESTREL.ELF --headless --script script.txt 2>&1";
    FILE* pipe = popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    char buffer[4096];
    size_t got;
    while ((got = fread(buffer, 1, sizeof buffer, pipe)) > 0) output.append(buffer, got);
    const int status = pclose(pipe);
    exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  // Taps the buttons in turn, each followed by a pause for the screen to take it.
  static std::string Taps(std::initializer_list<const char*> buttons) {
    std::string script;
    for (const char* b : buttons) script += std::string("tap ") + b + "\nwait 80\n";
    return script;
  }
  std::string Log(const std::string& name) const { return temp.Read(name); }
  // Whether the log holds a text run at (x, y) with these bytes (x or y -1: any).
  static bool HasText(const std::string& log, int x, int y, const std::string& bytes) {
    std::istringstream in(log);
    for (std::string l; std::getline(in, l);) {
      std::istringstream words(l);
      std::string kind;
      int lx = 0, ly = 0;
      words >> kind >> lx >> ly;
      if (kind != "text" || (x >= 0 && lx != x) || (y >= 0 && ly != y)) continue;
      const std::string quoted = "\"" + bytes + "\"";
      if (l.size() >= quoted.size() && l.compare(l.size() - quoted.size(), quoted.size(), quoted) == 0) return true;
    }
    return false;
  }
  bool Started(const std::string& path) const {
    return output.find("Program started: " + path) != std::string::npos;
  }
};
