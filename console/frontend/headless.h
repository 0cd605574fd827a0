// The headless front end: the program runs on the virtual clock, driven by an input
// script of timed button and key events that also saves frames (PNG) and draw logs.
//
// One command per line; blank lines and lines starting with '#' are skipped:
//   wait MS            advance the virtual clock by MS ms, running the program's passes
//                      (16 ms per pass)
//   press BUTTON       hold a button of pad port 0 (Select L3 R3 Start Up Right Down
//   release BUTTON     Left L2 R2 L1 R1 Triangle Circle Cross Square)
//   tap BUTTON         press, one pass, release
//   stick LX LY RX RY  the analog sticks, 0 to 255 (128 is the centre)
//   key TEXT           characters typed on the USB keyboard (\n, \t, \\ and \xNN escapes)
//   special CODE       a special key (escape followed by CODE, 0 to 255)
//   shot FILE.png      the last presented frame as a picture
//   log FILE           the last presented frame's draw log
//   serve SECONDS      run in real time for SECONDS (the program's passes follow the
//   serve forever      host's clock, asleep between frames), or until SIGINT/SIGTERM;
//                      a signal ends the serve and the script goes on
//   disc PATH          puts the ISO image PATH into the disc drive (relative paths: the
//                      working directory, else the console folder); disc eject empties it
//   quit               ends the run as Ctrl+Q does in the window (the text editor asks
//                      first when it holds unsaved text)
#pragma once

#include <string>
#include <vector>

#include "console/console_model.h"

struct ScriptCommand {
  enum class Kind { Wait, Press, Release, Tap, Stick, Key, Special, Shot, Log, Disc, Quit, Serve };
  Kind kind;
  int line;
  std::vector<int> numbers;  // ms, button bits, stick values, special code, seconds (-1 forever)
  std::string text;          // typed characters, file name, disc image ("" ejects)
};

// Parses a script; on an error returns false with "LINE: message" in error.
bool ParseInputScript(const std::string& text, std::vector<ScriptCommand>* commands,
                      std::string* error);
// The pad bit of a button name, or 0.
int ScriptButtonBit(const std::string& name);

// Runs the program headless with the script; the exit code (0 when the script ran to
// its end, non-zero for a script error, naming the line on stderr).
int RunHeadless(ConsoleSettings& settings, const std::string& scriptPath);

// Drives an already running program with commands: installs the hooks that execute
// them at the program's passes (tests use it around their own entry).
void StartScript(const std::vector<ScriptCommand>& commands, const std::string& scriptName);
void StopScript();
