/*
 * Turns script text into commands and lets the program's own vertical blanks and pad reads carry
 * them out. StartScript fills the one shared runner and installs two hooks, which both lead to
 * Step. Step first works off a pending release, serve or wait, then calls RunCommands, which goes
 * on until a command needs the program to run again. The end of the script and failing commands
 * leave the hooks as a ProgramEnded exception. RunHeadless ties this together, and finishes the
 * remaining commands itself when the program returns early.
 */
#include "console/frontend/headless.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "console/clock.h"
#include "console/devices/disc_standin.h"
#include "console/frontend/end_request.h"
#include "console/frontend/headless_serve.h"
#include "console/frontend/program_run.h"
#include "console/devices/gs_standin.h"
#include "console/devices/kbd_standin.h"
#include "console/devices/pad_standin.h"
#include "main/platform/libpad.h"

namespace {

constexpr int kPassMillis = 16;

struct Button {
  const char* name;
  int bit;
};
constexpr Button kButtons[] = {
    {"Select", PAD_SELECT},     {"L3", PAD_L3},         {"R3", PAD_R3},
    {"Start", PAD_START},       {"Up", PAD_UP},         {"Right", PAD_RIGHT},
    {"Down", PAD_DOWN},         {"Left", PAD_LEFT},     {"L2", PAD_L2},
    {"R2", PAD_R2},             {"L1", PAD_L1},         {"R1", PAD_R1},
    {"Triangle", PAD_TRIANGLE}, {"Circle", PAD_CIRCLE}, {"Cross", PAD_CROSS},
    {"Square", PAD_SQUARE},
};

// Accepts digits alone, so "-5" fails. The limit of nine digits keeps atoi within an int. An
// out-of-range number is still stored in value: "300" against 0 to 255 leaves 300 there and
// returns false.
bool ParseNumber(const std::string& word, int low, int high, int* value) {
  if (word.empty() || word.size() > 9) return false;
  for (char c : word)
    if (c < '0' || c > '9') return false;
  *value = std::atoi(word.c_str());
  return *value >= low && *value <= high;
}

// Appends to out as it goes, so after an error out holds the text before the bad escape.
bool Unescape(const std::string& in, std::string* out, std::string* error) {
  for (size_t i = 0; i < in.size(); ++i) {
    if (in[i] != '\\') {
      out->push_back(in[i]);
      continue;
    }
    if (++i >= in.size()) {
      *error = "lone backslash at the end of the text";
      return false;
    }
    switch (in[i]) {
      case 'n': out->push_back('\n'); break;
      case 't': out->push_back('\t'); break;
      case '\\': out->push_back('\\'); break;
      case 'x': {
        // Near the end of the text substr yields fewer than two characters, which the size test
        // then rejects, as in "\x4".
        const std::string hex = in.substr(i + 1, 2);
        if (hex.size() != 2 || hex.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos) {
          *error = "\\x needs two hexadecimal digits";
          return false;
        }
        out->push_back(static_cast<char>(std::strtol(hex.c_str(), nullptr, 16)));
        // Skips the first digit and lands on the second; the loop's own increment passes that one.
        i += 2;
        break;
      }
      default:
        *error = std::string("unknown escape \\") + in[i];
        return false;
    }
  }
  return true;
}

// The script's position and what is still pending. next is the index of the command to run next,
// waitLeft is in milliseconds, and releaseAfterPass holds the bits a tap pressed, 0 when there are
// none. port0Reads counts reads since the last step.
struct Runner {
  std::vector<ScriptCommand> commands;
  std::string name;
  size_t next = 0;
  int waitLeft = 0;
  int releaseAfterPass = 0;
  int port0Reads = 0;
  bool inStep = false;
  bool active = false;
  ServeStretch serve{};
};

Runner runner;

// Deactivates the runner before throwing, so a hook that fires later does nothing, and gives back
// the signal handlers if a serve was under way. The report reads like "script.txt:2: cannot write
// ...", with exit code 1.
[[noreturn]] void Fail(const ScriptCommand& command, const std::string& message) {
  // Said once, by whoever reports how the run ended.
  const std::string report = runner.name + ":" + std::to_string(command.line) + ": " + message;
  runner.active = false;
  runner.inStep = false;
  ServeEnd(&runner.serve);
  throw ProgramEnded(ProgramEnded::Reason::ScriptEnded, report, 1);
}

void WriteLog(const ScriptCommand& command) {
  std::ofstream out(command.text, std::ios::binary);
  out << GsPresentedLogText();
  // One test after the write also catches a file that could not be opened.
  if (!out) Fail(command, "cannot write " + command.text);
}

// Executes commands until one needs the program to run (a wait, a tap); false at the
// end of the script.
bool RunCommands() {
  while (runner.next < runner.commands.size()) {
    // next moves on before the command runs, so a return in the middle resumes with the following
    // command and repeats nothing.
    const ScriptCommand& c = runner.commands[runner.next++];
    switch (c.kind) {
      case ScriptCommand::Kind::Wait:
        runner.waitLeft = c.numbers[0];
        // "wait 0" needs no pass and falls through to the next command.
        if (runner.waitLeft > 0) return true;
        break;
      case ScriptCommand::Kind::Press:
        PadStandinPress(0, static_cast<uint16_t>(c.numbers[0]));
        break;
      case ScriptCommand::Kind::Release:
        PadStandinRelease(0, static_cast<uint16_t>(c.numbers[0]));
        break;
      case ScriptCommand::Kind::Tap:
        PadStandinPress(0, static_cast<uint16_t>(c.numbers[0]));
        // Returning here gives the program a pass with the button down; the next Step releases it
        // before it runs further commands.
        runner.releaseAfterPass = c.numbers[0];
        return true;
      case ScriptCommand::Kind::Stick:
        PadStandinSetSticks(0, static_cast<uint8_t>(c.numbers[0]), static_cast<uint8_t>(c.numbers[1]),
                            static_cast<uint8_t>(c.numbers[2]), static_cast<uint8_t>(c.numbers[3]));
        break;
      case ScriptCommand::Kind::Key:
        KbdStandinType(c.text);
        break;
      case ScriptCommand::Kind::Special:
        KbdStandinSpecial(c.numbers[0]);
        break;
      case ScriptCommand::Kind::Shot:
        if (GsWritePng(c.text) != 0) Fail(c, "cannot write the picture " + c.text);
        break;
      case ScriptCommand::Kind::Log:
        WriteLog(c);
        break;
      case ScriptCommand::Kind::Serve:
        ServeBegin(&runner.serve, c.numbers[0]);
        return true;
      case ScriptCommand::Kind::Disc:
        if (c.text.empty()) {
          DiscEject();
        } else {
          // A path that opens from the working directory wins; otherwise the console folder is
          // tried, and the script fails if that does not open either.
          std::ifstream here(c.text);
          const std::string image = here ? c.text : ConsoleFolderPath(c.text);
          if (!std::ifstream(image)) Fail(c, "no disc image " + c.text);
          DiscSwap(image);
        }
        break;
      case ScriptCommand::Kind::Quit:
        // Throws from here when no text is unsaved. Otherwise the request stands, the script goes
        // on, and each later Step asks whether the editor has answered.
        RequestEndOfRun("the run was ended (quit)");
        break;
    }
  }
  return false;
}

// One pass of the program has run: time moves on, then the script goes on.
void Step() {
  // inStep stops a hook that fires during a step from entering the command loop a second time.
  if (!runner.active || runner.inStep) return;
  EndRunWhenRequested();
  runner.inStep = true;
  // Counting starts afresh at each step, so a program that presents frames and reads the pad once
  // per frame is not stepped twice.
  runner.port0Reads = 0;
  if (runner.releaseAfterPass != 0) {
    PadStandinRelease(0, static_cast<uint16_t>(runner.releaseAfterPass));
    runner.releaseAfterPass = 0;
  }
  // A true result means the stretch goes on, so the script stays where it is. Once it is over,
  // control falls through and the next command runs in this same pass.
  if (runner.serve.active && ServePass(&runner.serve)) {
    runner.inStep = false;
    return;
  }
  if (runner.waitLeft > 0) {
    // The last slice is shortened so that the wait is exact: 250 ms takes fifteen steps of 16 ms
    // and one of 10 ms.
    const int step = runner.waitLeft < kPassMillis ? runner.waitLeft : kPassMillis;
    ConsoleAdvanceClock(static_cast<uint64_t>(step));
    runner.waitLeft -= step;
    if (runner.waitLeft > 0) {
      runner.inStep = false;
      return;
    }
  }
  const bool more = RunCommands();
  // Cleared before the throw below, since nothing after it would run.
  runner.inStep = false;
  if (!more) {
    runner.active = false;
    throw ProgramEnded(ProgramEnded::Reason::ScriptEnded, "end of the input script", 0);
  }
}

void OnVsync() { Step(); }

// A screen that reads the pads without presenting still makes passes.
void OnPadRead(int port) {
  if (port != 0) return;
  // A second read of port 0 with no vertical blank in between is taken as a new pass.
  if (++runner.port0Reads >= 2) Step();
}

}  // namespace

// Names match exactly, including case. The 0 for an unknown name is refused by the parser, which
// matters because Step takes 0 as "nothing to release".
int ScriptButtonBit(const std::string& name) {
  for (const Button& b : kButtons)
    if (name == b.name) return b.bit;
  return 0;
}

// Commands are appended, and those from lines before an error stay in the list, so callers should
// use it only on success.
bool ParseInputScript(const std::string& text, std::vector<ScriptCommand>* commands,
                      std::string* error) {
  std::istringstream in(text);
  std::string line;
  int number = 0;
  while (std::getline(in, line)) {
    ++number;
    // getline removes the newline but leaves the carriage return of a CRLF script, which would
    // otherwise end up in file names and typed text.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    const size_t start = line.find_first_not_of(" \t");
    if (start == std::string::npos || line[start] == '#') continue;
    const size_t wordEnd = line.find_first_of(" \t", start);
    const std::string verb =
        line.substr(start, wordEnd == std::string::npos ? std::string::npos : wordEnd - start);
    // rest keeps inner and trailing blanks for file names and typed text, while args below holds
    // the same text split into words.
    std::string rest;
    if (wordEnd != std::string::npos) {
      const size_t restStart = line.find_first_not_of(" \t", wordEnd);
      if (restStart != std::string::npos) rest = line.substr(restStart);
    }
    std::istringstream words(rest);
    std::vector<std::string> args;
    for (std::string w; words >> w;) args.push_back(w);
    ScriptCommand c{ScriptCommand::Kind::Wait, number, {}, {}};
    std::string problem;
    // Callers test want before touching args, because args[0] does not exist when the argument is
    // missing.
    const auto want = [&](size_t count) {
      if (args.size() != count)
        problem = verb + " takes " + std::to_string(count) + (count == 1 ? " argument" : " arguments");
      return problem.empty();
    };
    if (verb == "wait") {
      int ms = 0;
      if (want(1) && !ParseNumber(args[0], 0, 100000000, &ms)) problem = "wait needs milliseconds";
      c.kind = ScriptCommand::Kind::Wait;
      c.numbers = {ms};
    } else if (verb == "press" || verb == "release" || verb == "tap") {
      c.kind = verb == "press"     ? ScriptCommand::Kind::Press
               : verb == "release" ? ScriptCommand::Kind::Release
                                   : ScriptCommand::Kind::Tap;
      if (want(1)) {
        const int bit = ScriptButtonBit(args[0]);
        if (bit == 0) problem = "unknown button " + args[0];
        c.numbers = {bit};
      }
    } else if (verb == "stick") {
      c.kind = ScriptCommand::Kind::Stick;
      if (want(4)) {
        for (const std::string& a : args) {
          int v = 0;
          if (!ParseNumber(a, 0, 255, &v)) problem = "stick values are 0 to 255";
          c.numbers.push_back(v);
        }
      }
    } else if (verb == "key") {
      c.kind = ScriptCommand::Kind::Key;
      if (rest.empty())
        problem = "key needs a text";
      else
        Unescape(rest, &c.text, &problem);
    } else if (verb == "special") {
      c.kind = ScriptCommand::Kind::Special;
      int code = 0;
      if (want(1) && !ParseNumber(args[0], 0, 255, &code)) problem = "special needs a code 0 to 255";
      c.numbers = {code};
    } else if (verb == "shot" || verb == "log") {
      c.kind = verb == "shot" ? ScriptCommand::Kind::Shot : ScriptCommand::Kind::Log;
      if (rest.empty()) problem = verb + " needs a file name";
      c.text = rest;
    } else if (verb == "serve") {
      c.kind = ScriptCommand::Kind::Serve;
      int seconds = 0;
      // For a bare "serve" want fails and sets problem, and the test of problem in the second
      // branch then keeps args[0] from being read.
      if (want(1) && args[0] == "forever")
        seconds = -1;
      else if (problem.empty() && !ParseNumber(args[0], 1, 100000000, &seconds))
        problem = "serve needs seconds or forever";
      c.numbers = {seconds};
    } else if (verb == "disc") {
      c.kind = ScriptCommand::Kind::Disc;
      if (rest.empty()) problem = "disc needs an image path or eject";
      // An empty text is the mark for ejecting, which is why a missing argument has to be an
      // error.
      c.text = rest == "eject" ? "" : rest;
    } else if (verb == "quit") {
      c.kind = ScriptCommand::Kind::Quit;
      if (!rest.empty()) problem = "quit takes no argument";
    } else {
      problem = "unknown command " + verb;
    }
    if (!problem.empty()) {
      *error = std::to_string(number) + ": " + problem;
      return false;
    }
    commands->push_back(c);
  }
  return true;
}

void StartScript(const std::vector<ScriptCommand>& commands, const std::string& scriptName) {
  // A fresh runner and a forgotten end request keep leftovers of an earlier script from acting on
  // this one. The hooks are set last, when the state they use is complete.
  runner = Runner{};
  ForgetEndRequest();
  runner.commands = commands;
  runner.name = scriptName;
  runner.active = true;
  GsSetVsyncHook(OnVsync);
  PadStandinSetReadHook(OnPadRead);
}

void StopScript() {
  runner.active = false;
  ServeEnd(&runner.serve);
  GsSetVsyncHook(nullptr);
  PadStandinSetReadHook(nullptr);
}

// Exit code 2 means that the script could not be read or parsed and the program never started; a
// command that fails during the run gives 1.
int RunHeadless(ConsoleSettings& settings, const std::string& scriptPath) {
  std::ifstream file(scriptPath, std::ios::binary);
  if (!file) {
    std::fprintf(stderr, "kestrel: cannot read the script %s\n", scriptPath.c_str());
    return 2;
  }
  std::stringstream text;
  text << file.rdbuf();
  std::vector<ScriptCommand> commands;
  std::string error;
  if (!ParseInputScript(text.str(), &commands, &error)) {
    std::fprintf(stderr, "kestrel: %s:%s\n", scriptPath.c_str(), error.c_str());
    return 2;
  }
  // Set before the program starts, so that waits take no real time and the steps decide how far
  // the clock moves.
  settings.virtualClock = true;
  StartScript(commands, scriptPath);
  int code = RunKestrelProgram(settings);
  // The program returned before the script ended: the rest runs on its last frame.
  if (runner.active) {
    try {
      // What was left of a wait is dropped, as there are no more passes to spend it on.
      runner.waitLeft = 0;
      runner.releaseAfterPass = 0;
      // With no program to drive, a serve loops right here and a wait moves the clock in one jump.
      // For a tap both lines do nothing: no stretch is active and waitLeft is 0.
      while (RunCommands()) {
        while (ServePass(&runner.serve)) {
        }
        ConsoleAdvanceClock(static_cast<uint64_t>(runner.waitLeft));
        runner.waitLeft = 0;
      }
    } catch (const ProgramEnded& ended) {
      code = ended.exitCode;
      if (code != 0) std::fprintf(stderr, "kestrel: %s\n", ended.what());
    }
  }
  // Reached after a caught ProgramEnded as well, so the hooks never outlive the run.
  StopScript();
  return code;
}
