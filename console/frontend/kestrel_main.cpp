// kestrel's entry on the host: the command line, the console model, the front end.
#include <limits.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "console/console_model.h"
#include "console/frontend/subcommands.h"
#include "console/frontend/headless.h"
#include "console/frontend/program_run.h"
#ifdef KESTREL_WINDOW_PROGRAM
#include "console/frontend/window.h"
#endif
#include "console/iop/iop_model.h"
#include "main/config/settings.h"
#include "main/data/version.h"
#include "main/startup/startup.h"

namespace {

const char kUsage[] =
    "usage: kestrel [--console DIR] [--boot PATH] [--network KIND] [--headless --script FILE] [--verbose] [ARG...]\n"
    "       kestrel card IMAGE COMMAND ...   the memory-card image tool (kestrel card --help)\n"
    "       kestrel hdd IMAGE COMMAND ...    the disk image tool (kestrel hdd --help)\n"
    "       kestrel save FILE                what a save archive holds (.psu .max .cbs .sps .xps .psv)\n"
    "       kestrel mount IMAGE [PART] DIR   a card image or a partition as a folder (kestrel mount --help)\n"
    "\n"
    "Starts kestrel on a model of the console.\n"
    "\n"
    "  --console DIR  the console folder (default: console/ in the working directory);\n"
    "                 created with its defaults when missing. It holds the memory cards\n"
    "                 mc0.ps2 and mc1.ps2, USB storage mass/ (and mass1/ to mass9/), the\n"
    "                 network host host/, and console.ini (region, disk and disc images).\n"
    "                 Missing cards and a missing hdd.img are made at every start.\n"
    "  --boot PATH    the program's own path as the console gives it, argument 0\n"
    "                 (default mc0:/BOOT/BOOT.ELF; for example mass:/APPS/KESTREL.ELF or\n"
    "                 host:KESTREL.ELF).\n"
    "  --network KIND the network adapter's link: slirp (default; the FTP server is\n"
    "                 reached on 127.0.0.1 port 2121), tap (a tap device, needs root)\n"
    "                 or none. Overrides network in console.ini.\n"
    "  --headless     no window: the virtual clock, input from the script (see README).\n"
    "  --script FILE  the input script of a headless run: wait MS, press/release/tap\n"
    "                 BUTTON, stick LX LY RX RY, key TEXT, special CODE, shot FILE.png,\n"
    "                 log FILE, disc PATH (an ISO image into the drive), disc eject,\n"
    "                 quit (as Ctrl+Q in the window), serve SECONDS or serve forever\n"
    "                 (real time, to serve FTP).\n"
    "  --verbose      at the end, the program's state: boot path, launch folder, its\n"
    "                 last message and the IOP modules resident.\n"
    "  ARG...         further arguments, passed on as argv 1 to 7.\n"
    "  --help         this text.\n"
    "  --version      the version.\n"
    "\n"
    "In the window a gamepad is the controller (A Cross, B Circle, X Square, Y Triangle,\n"
    "Back Select, Start, shoulders L1/R1, triggers L2/R2, stick presses L3/R3) and the\n"
    "keyboard is the console's USB keyboard: Enter OK, Space Cancel, Escape Triangle,\n"
    "arrows the d-pad, F1/F2/F3 L1/L2/L3, F12/F11/F10 R1/R2/R3, Insert Select, Delete\n"
    "Start, Page Up Circle, Page Down Cross, Home Triangle, End Square. F9 takes the disc\n"
    "out of the drive and puts it back in. Ctrl+Q or closing the window ends the run;\n"
    "when the text editor holds unsaved text, it first asks \"Exit Without Saving ?\".\n";

// What ParseCommandLine hands to main. Main looks at help first, then version, then error, and
// only then starts a run, so the other fields count only when those three are unset.
struct CommandLine {
  // Parsing fills only the folder, the boot path and the arguments; RunProgram has
  // ReadConsoleSettings work on a copy of this before the run.
  ConsoleSettings settings;
  bool help = false;
  bool version = false;
  bool headless = false;
  bool verbose = false;
  std::string script;
  // Empty means the option was not given, which leaves the choice to console.ini. An explicit
  // empty value cannot be confused with that, because the parser refuses it.
  std::string network;
  std::string error;
};

// Reads the options from left to right and stops at the first error. "--help --bogus" therefore
// still shows the help, while "--bogus --help" ends as an unknown option, since --help is never
// reached.
CommandLine ParseCommandLine(int argc, char** argv) {
  CommandLine line;
  for (int i = 1; i < argc; ++i) {
    const std::string option = argv[i];
    // Takes the word after the option as its value. It captures i by reference, so the loop steps
    // past that word instead of reading it again as an option. With no word left it sets the error
    // and returns an empty text.
    auto value = [&](const char* name) -> std::string {
      if (i + 1 >= argc) {
        line.error = std::string(name) + " needs a value";
        return {};
      }
      return argv[++i];
    };
    if (option == "--help" || option == "-h") {
      line.help = true;
    } else if (option == "--version") {
      line.version = true;
    } else if (option == "--console") {
      line.settings.folder = value("--console");
    } else if (option == "--boot") {
      line.settings.bootPath = value("--boot");
    } else if (option == "--network") {
      line.network = value("--network");
      // The error is tested first so that a missing value keeps its own message instead of being
      // reported as a wrong kind.
      if (line.error.empty() && line.network != "slirp" && line.network != "tap" &&
          line.network != "none")
        line.error = "--network takes slirp, tap or none";
    } else if (option == "--headless") {
      line.headless = true;
    } else if (option == "--verbose") {
      line.verbose = true;
    } else if (option == "--script") {
      line.script = value("--script");
    } else if (option == "--") {
      // Everything after a bare "--" goes to the program untouched, which is how an argument that
      // itself begins with "--" gets through. The loop uses up argv, so the outer loop ends too.
      for (++i; i < argc; ++i) line.settings.arguments.push_back(argv[i]);
    } else if (option.rfind("--", 0) == 0) {
      // Searching backwards from position 0 can match only at the start, so this is a prefix test.
      // A word with a single dash, other than -h, is passed on as an argument.
      line.error = "unknown option " + option;
    } else {
      line.settings.arguments.push_back(option);
    }
    if (!line.error.empty()) break;
  }
  // Words given after "--" count as well. With the boot path as argument 0, the program gets at
  // most 8 entries.
  if (line.error.empty() && line.settings.arguments.size() > 7)
    line.error = "at most 7 arguments follow the boot path";
  // Catches --console "", where a value was given but is empty.
  if (line.error.empty() && line.settings.folder.empty()) line.error = "--console needs a folder";
  // The two sides differ when just one of the options is there: --headless alone gives true !=
  // false, an error, and both together give true != true, which passes. An empty script name
  // counts as none.
  if (line.error.empty() && line.headless != !line.script.empty())
    line.error = "--headless and --script go together";
  return line;
}

#ifndef KESTREL_WINDOW_PROGRAM
// A windowed run is the sibling program kestrel-window's job: only it loads SDL. It gets
// the same arguments; an exec that fails says why.
int StartWindowProgram(char** argv) {
  char self[PATH_MAX];
  // readlink writes no terminating NUL, so one byte is kept back for the one added below.
  const ssize_t length = readlink("/proc/self/exe", self, sizeof self - 1);
  if (length <= 0) {
    std::fprintf(stderr, "kestrel: cannot find its own program file: %s\n", std::strerror(errno));
    return 1;
  }
  self[length] = '\0';
  std::string window = self;
  // Keeps the folder with its slash and swaps the file name: /opt/bin/kestrel becomes
  // /opt/bin/kestrel-window.
  window = window.substr(0, window.rfind('/') + 1) + "kestrel-window";
  // On success execv replaces this process and does not return, so the lines after it run only on
  // failure.
  execv(window.c_str(), argv);
  std::fprintf(stderr,
               "kestrel: cannot start the window program %s: %s\n"
               "(use --headless --script FILE to run without a window)\n",
               window.c_str(), std::strerror(errno));
  return 1;
}
#endif

// The state at the end of a run, for --verbose: what the program was started as, where
// it settled, its last message, and the IOP modules left resident (each once, with the
// arguments of its last start).
void PrintRunState() {
  std::printf("boot_path:     %s\nKestrelDir:    %s\nstatusMessage: %s\nIOP modules resident:\n",
              boot_path, KestrelDir, statusMessage);
  const std::vector<IopModuleStart>& log = IopModuleStartLog();
  for (const std::string& name : IopResidentModuleNames()) {
    std::printf("  %s", name.c_str());
    // Searched from the newest entry backwards, because a module may have been started more than
    // once and the last start is the one to show.
    for (auto start = log.rbegin(); start != log.rend(); ++start) {
      if (start->name != name) continue;
      // Starts at 1 because entry 0 is the module's own name, already printed.
      for (size_t i = 1; i < start->argv.size(); ++i) std::printf(" %s", start->argv[i].c_str());
      break;
    }
    std::printf("\n");
  }
}

// Runs the program on the console model and reports how the run ended: once, on stdout
// for a run that ended well and on stderr for one that failed.
int RunProgram(const CommandLine& line) {
  // A copy, because the steps below change the settings while the parsed line is const.
  ConsoleSettings settings = line.settings;
  ReadConsoleSettings(settings);
  settings.createMissingImages = true;
  // Comes after the settings are read, so that the command line wins over console.ini.
  if (!line.network.empty()) settings.network = line.network;
  int code = 0;
  if (line.headless) {
    code = RunHeadless(settings, line.script);
  } else {
#ifdef KESTREL_WINDOW_PROGRAM
    code = RunWindow(settings);
    // kWindowNotOpened is an internal mark and no exit code: a process keeps only the low 8 bits,
    // so -1000 would show up as 24. The console was not powered on in this case, so leaving before
    // ConsolePowerOff is right.
    if (code == kWindowNotOpened) return 1;  // nothing ran: no state to report
#else
    return 1;  // the window program is started before the console model is touched
#endif
  }
  // A copy, so that trailing newlines can be cut; the print below adds exactly one. It is empty
  // when the program returned by itself, and then nothing is printed.
  std::string report = LastRunReport();
  while (!report.empty() && report.back() == '\n') report.pop_back();
  if (!report.empty()) std::fprintf(code == 0 ? stdout : stderr, "kestrel: %s\n", report.c_str());
  // Done while the console is still on, because the state includes the model's resident modules.
  if (line.verbose) PrintRunState();
  ConsolePowerOff();
  return code;
}

}  // namespace

// Returns 0 after help or version, 2 for a bad command line, and otherwise the code of the tool or
// the run.
int main(int argc, char** argv) {
  // A tool's name counts only as the very first word. The tool gets the arguments shifted by one:
  // "kestrel save A.psu" has argc 3 here and 2 there, with "save" as argv[0]. To pass such a word
  // to the program as its first argument, put "--" before it.
  if (argc > 1 && std::strcmp(argv[1], "card") == 0) return CardToolMain(argc - 1, argv + 1);
  if (argc > 1 && std::strcmp(argv[1], "hdd") == 0) return HddToolMain(argc - 1, argv + 1);
  if (argc > 1 && std::strcmp(argv[1], "save") == 0) return SaveToolMain(argc - 1, argv + 1);
  if (argc > 1 && std::strcmp(argv[1], "mount") == 0) return MountToolMain(argc - 1, argv + 1);
  CommandLine line = ParseCommandLine(argc, argv);
  if (line.help) {
    std::fputs(kUsage, stdout);
    return 0;
  }
  if (line.version) {
    std::printf("kestrel %s (%s)\n", KESTREL_VERSION, KESTREL_VERSION_DATE);
    return 0;
  }
  if (!line.error.empty()) {
    std::fprintf(stderr, "kestrel: %s\n\n%s", line.error.c_str(), kUsage);
    return 2;
  }
#ifndef KESTREL_WINDOW_PROGRAM
  // Decided before RunProgram, so this process leaves the console folder alone when the window
  // program takes over.
  if (!line.headless) return StartWindowProgram(argv);
#endif
  return RunProgram(line);
}
