// The power-off client: a switch-off request ends the run.
#include "console/console_model.h"
#include "console/iop/poweroff_iop.h"
#include "main/platform/poweroff.h"

namespace {
poweroff_callback installed = nullptr;
void* installedArg = nullptr;
}  // namespace

int poweroffInit() { return 0; }

void poweroffSetCallback(poweroff_callback callback, void* arg) {
  installed = callback;
  installedArg = arg;
}

void poweroffShutdown() {
  IopRunPowerOffHandlers();  // drivers put their devices to rest first
  throw ProgramEnded(ProgramEnded::Reason::PoweredOff, "the console was switched off");
}

// The console's power button: the installed handler runs as the power-off thread would.
void ConsolePressPowerButton() {
  if (installed != nullptr) installed(installedArg);
}
