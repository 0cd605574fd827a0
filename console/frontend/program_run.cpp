#include "console/frontend/program_run.h"

#include <vector>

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
  ConsolePowerOn(settings);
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
