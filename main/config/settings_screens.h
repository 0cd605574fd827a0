// The Configure menu and its sub-screens. The menu works on a copy of the settings:
// confirming saves the configuration file, cancelling puts the previous settings back.
#pragma once

// message receives the save's result (statusMessage); fileName is cnfFileName.
void ConfigureMenu(char* message, const char* fileName);
void ScreenSettings();
void SkinSettings();
void StartupSettings();
void NetworkSettings();
