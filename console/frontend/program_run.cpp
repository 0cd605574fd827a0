#include "console/frontend/program_run.h"

#include <cstdio>
#include <vector>

#include "console/boot_folder_hint.h"
#include "console/clock.h"
#include "console/devices/gs_standin.h"
#include "console/devices/kbd_standin.h"
#include "console/devices/pad_standin.h"
#include "console/ee/timer_standin.h"
#include "console/frontend/end_request.h"
#include "main/startup/startup.h"

namespace {
std::string lastReport;
}

int RunKestrelProgram(ConsoleSettings& settings) {
  GsStandinReset();
  PadStandinReset();
  KbdStandinReset();
  TimerStandinReset();
  // Only now, with the front end's input checked and its output in place, does the
  // console folder get what it lacks: a start that stopped early leaves nothing behind.
  if (PrepareConsoleFolder(settings) < 0) return 1;
  ConsolePowerOn(settings);
  if (settings.createMissingImages) {
    const std::string hint = MissingBootFolderHint(settings);
    if (!hint.empty()) std::printf("kestrel: %s\n", hint.c_str());
  }
  ConsoleUseVirtualClock(settings.virtualClock);
  std::vector<std::string> texts{settings.bootPath};
  texts.insert(texts.end(), settings.arguments.begin(), settings.arguments.end());
  std::vector<char*> argv;
  for (auto& text : texts) argv.push_back(text.data());
  argv.push_back(nullptr);
  lastReport.clear();
  ForgetEndRequest();
  try {
    return KestrelMain(static_cast<int>(texts.size()), argv.data());
  } catch (const ProgramEnded& ended) {
    lastReport = ended.what();
    return ended.exitCode;
  }
}

const std::string& LastRunReport() { return lastReport; }
