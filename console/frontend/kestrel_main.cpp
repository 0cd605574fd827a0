// kestrel's entry on the host: the command line, the console model, the front end.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "console/console_model.h"
#include "console/frontend/subcommands.h"
#include "console/iop_model.h"
#include "main/config/settings.h"
#include "main/startup/startup.h"

namespace {

const char kUsage[] =
    "usage: kestrel [--console DIR] [--boot PATH] [ARG...]\n"
    "\n"
    "Starts kestrel on a model of the console.\n"
    "\n"
    "  --console DIR  the console folder (default: console/ in the working directory);\n"
    "                 created with its defaults when missing. It holds the memory cards\n"
    "                 mc0.ps2 and mc1.ps2, USB storage mass/ (and mass1/ to mass9/), the\n"
    "                 network host host/, and console.ini (region, disk and disc images).\n"
    "  --boot PATH    the program's own path as the console gives it, argument 0\n"
    "                 (default mc0:/BOOT/BOOT.ELF; for example mass:/APPS/KESTREL.ELF or\n"
    "                 host:KESTREL.ELF).\n"
    "  ARG...         further arguments, passed on as argv 1 to 7.\n"
    "  --help         this text.\n";

struct CommandLine {
  ConsoleSettings settings;
  bool help = false;
  std::string error;
};

CommandLine ParseCommandLine(int argc, char** argv) {
  CommandLine line;
  for (int i = 1; i < argc; ++i) {
    const std::string option = argv[i];
    auto value = [&](const char* name) -> std::string {
      if (i + 1 >= argc) {
        line.error = std::string(name) + " needs a value";
        return {};
      }
      return argv[++i];
    };
    if (option == "--help" || option == "-h") {
      line.help = true;
    } else if (option == "--console") {
      line.settings.folder = value("--console");
    } else if (option == "--boot") {
      line.settings.bootPath = value("--boot");
    } else if (option == "--") {
      for (++i; i < argc; ++i) line.settings.arguments.push_back(argv[i]);
    } else if (option.rfind("--", 0) == 0) {
      line.error = "unknown option " + option;
    } else {
      line.settings.arguments.push_back(option);
    }
    if (!line.error.empty()) break;
  }
  if (line.error.empty() && line.settings.arguments.size() > 7)
    line.error = "at most 7 arguments follow the boot path";
  if (line.error.empty() && line.settings.folder.empty()) line.error = "--console needs a folder";
  return line;
}

// Runs the program on the console model and reports how the run ended.
int RunProgram(ConsoleSettings& settings) {
  if (LoadConsoleSettings(settings) < 0) return 1;
  ConsolePowerOn(settings);
  std::vector<std::string> texts{settings.bootPath};
  texts.insert(texts.end(), settings.arguments.begin(), settings.arguments.end());
  std::vector<char*> argv;
  for (auto& text : texts) argv.push_back(text.data());
  argv.push_back(nullptr);
  int code = 0;
  try {
    code = KestrelMain(static_cast<int>(texts.size()), argv.data());
  } catch (const ProgramEnded& ended) {
    std::printf("kestrel: %s\n", ended.what());
    code = ended.exitCode;
  }
  std::printf("boot_path:     %s\nKestrelDir:    %s\nstatusMessage: %s\nIOP modules started:\n",
              boot_path, KestrelDir, statusMessage);
  for (const auto& start : IopModuleStartLog()) {
    std::printf("  %s", start.name.c_str());
    for (size_t i = 1; i < start.argv.size(); ++i) std::printf(" %s", start.argv[i].c_str());
    std::printf("\n");
  }
  ConsolePowerOff();
  return code;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1 && std::strcmp(argv[1], "card") == 0) return CardToolMain(argc - 1, argv + 1);
  if (argc > 1 && std::strcmp(argv[1], "hdd") == 0) return HddToolMain(argc - 1, argv + 1);
  CommandLine line = ParseCommandLine(argc, argv);
  if (line.help) {
    std::fputs(kUsage, stdout);
    return 0;
  }
  if (!line.error.empty()) {
    std::fprintf(stderr, "kestrel: %s\n\n%s", line.error.c_str(), kUsage);
    return 2;
  }
  return RunProgram(line.settings);
}
