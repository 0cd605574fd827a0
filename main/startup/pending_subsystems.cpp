// Stand-ins for the screen, input and main-loop layers until they are built: start-up
// runs through every step and the run reports what it did.
#include "main/config/config_pages.h"
#include "main/platform/ee_debug.h"
#include "main/startup/modules.h"
#include "main/startup/startup.h"
#include "main/startup/startup_hooks.h"

void ShowModuleMessage(const char* text) { EeDebugPrintf("%s\n", text); }
void ReloadGuiSkinAfterNetServices() {}
void ApplyDisplayAfterConfigRead() {}
void ArmAutomaticEntry() {}
void SetSwapKeys(bool) {}
void StartInputForStartup() { startKbd(); }
void ArmStartupTimers() {}
void StartupDisplay(int) {}
int RunMainLoop() { return 0; }
