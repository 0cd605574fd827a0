// Until starting programs is modelled: a start ends the run with a report.
#include <string>

#include "console/console_model.h"
#include "main/platform/kernel.h"

void FlushCache(int) {}

int ExecPS2(void*, void*, int, char**) {
  throw ProgramEnded(ProgramEnded::Reason::ProgramStarted, "a program was started");
}

int LoadExecPS2(const char* path, int, char**) {
  throw ProgramEnded(ProgramEnded::Reason::ProgramStarted, std::string("started ") + path);
}

void Exit(int code) {
  throw ProgramEnded(ProgramEnded::Reason::ExitedToBrowser, "left to the console's browser", code);
}
