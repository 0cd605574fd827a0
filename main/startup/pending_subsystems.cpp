// Stand-ins for the main-loop layer until it is built: start-up
// runs through every step and the run reports what it did.
#include "main/config/config_pages.h"
#include "main/platform/ee_debug.h"
#include "main/startup/info_screens.h"
#include "main/startup/modules.h"
#include "main/startup/startup.h"
#include "main/startup/startup_hooks.h"

void ArmAutomaticEntry() {}
void ArmStartupTimers() {}
// Until the main menu exists the run shows the Debug Info screen and ends at a button.
int RunMainLoop() {
  DebugInfoScreen();
  return 0;
}
