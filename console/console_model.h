// The console model as a whole: the console folder and its settings, power on and off,
// and how a run of the program ends.
#pragma once

#include <stdexcept>
#include <string>
#include <vector>

// Settings of the model, read from console.ini in the console folder; command-line
// options override them.
struct ConsoleSettings {
  std::string folder = "console";      // the console folder on the host
  std::string bootPath = "mc0:/BOOT/BOOT.ELF";  // argument 0 as the console gives it
  std::vector<std::string> arguments;  // argv 1 to 7
  char region = 'A';                   // ROMVER region letter: J, A, E, H, C
  std::string hddImage = "hdd.img";    // relative to the folder; empty: no disk
  unsigned long long hddSizeBytes = 40ULL << 30;  // for a new image (40 GiB)
  std::string discImage = "disc.iso";  // relative to the folder; missing: no disc
  std::string discType = "auto";       // auto, or a type the disc stand-in knows
  std::string externalRunner;          // command handed a started program's host file
  // Network adapter link: "slirp" (user-space, reached on 127.0.0.1 through port
  // forwards, no privileges needed), "tap" (a tap device, needs root) or "none".
  std::string network = "slirp";
  std::string tapName = "kestrel0";
  int ftpHostPort = 2121;      // slirp: the host port forwarded to the FTP server
  int ftpPassiveFirst = 2122;  // passive data ports (forwarded 1:1 under slirp)
  int ftpPassiveLast = 2129;
  std::string ftpUser = "tw5hol";      // the FTP login
  std::string ftpPassword = "tw5hol";
  int ftpIdleTimeout = 300;    // seconds an idle FTP connection is kept
  int ftpLoginTimeout = 30;    // seconds to log in, and for one command line to arrive
  bool virtualClock = false;           // the headless runner drives the clock
  // Power-on makes the default images that are missing (mc0.ps2, mc1.ps2, and hdd.img
  // when hdd_image names it); otherwise a missing image is an empty slot or no disk.
  bool createMissingImages = false;
};

// A host path inside the console folder.
std::string ConsoleFolderPath(const std::string& relative);
const ConsoleSettings& CurrentConsoleSettings();

// The hard-disk image name a new console.ini gives; only an image of this name is made
// when missing, so that a mistyped hdd_image is reported instead of becoming a new disk.
constexpr const char* kDefaultHddImage = "hdd.img";

// Reads console.ini of the folder into settings, reporting bad lines; writes nothing.
// 0, or 1 when the folder has no console.ini yet.
int ReadConsoleSettings(ConsoleSettings& settings);
// Gives the console folder what it lacks: the folder itself, console.ini with the
// defaults, mass/ and host/. 0, or -1 (said on stderr) when the folder cannot be made.
int PrepareConsoleFolder(const ConsoleSettings& settings);
// Read, then prepare; a folder that had no console.ini gets its default images at the
// next power-on. Tests and benchmarks build their console folders with it.
int LoadConsoleSettings(ConsoleSettings& settings);

// Brings the console up as it is when a program starts: ROM device, memory cards in their
// slots, the disk attached, and the modules the booting environment left resident
// (chosen from the boot path). Images made because they were missing are named in one
// line on stdout. ConsolePowerOff undoes all of it; tests call both.
int ConsolePowerOn(const ConsoleSettings& settings);
void ConsolePowerOff();

// Thrown by the model when the program's run ends: a program was started, the console
// was switched off, or the program left to the console's own browser.
struct ProgramEnded : std::runtime_error {
  enum class Reason { ProgramStarted, PoweredOff, ExitedToBrowser, ScriptEnded, WindowClosed, Halted };
  Reason reason;
  int exitCode;
  ProgramEnded(Reason why, const std::string& report, int code = 0)
      : std::runtime_error(report), reason(why), exitCode(code) {}
};
