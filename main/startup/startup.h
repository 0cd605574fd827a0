// The program's entry: where it was started from, the IOP brought into a known state,
// the configuration read, screen, font and language set up, then the main loop.
#pragma once

#include "main/config/settings.h"

constexpr int kKeptArguments = 8;

extern int keptArgc;
extern char* keptArgv[kKeptArguments];
extern char boot_path[kPathSize];
extern char romVersion[17];
extern int tvMode;  // 1 NTSC, 2 PAL

// Derives boot_path and KestrelDir from argument 0 and marks the drivers the booting
// environment already runs.
void DeriveLaunchDirectory(const char* argument0);
// Reads rom0:ROMVER into romVersion and sets the screen-position defaults for the region.
void ReadRomVersion();
// 1 or 2 from TV_mode, else from the region ('E' at index 4 means PAL).
int DecideTvMode(int settingTvMode);

// Start-up up to the main loop: everything the entry point does before it.
void KestrelStartup(int argc, char** argv);
// The entry point. On the console it never returns.
int KestrelMain(int argc, char** argv);
