// The launcher: every launch key, configured path and program chosen in the file
// browser ends here as one path. KST:/ paths are resolved, built-in commands (MISC/...)
// run, program files are checked to be executable ELFs and started through the loader;
// failures leave a one-line message in statusMessage.
#pragma once

#include "main/config/settings.h"

// Launch state, kept between calls: the resolved path, the path handed to the ELF check
// and the loader, and the partition of a hard-disk program ("hdd0:" + name, or empty).
extern char launchPath[kPathSize];
extern char fullPath[kPathSize];
extern char partition[kPathSize];

// 1: an executable ELF; 0: a path form the check does not handle; -1: cannot be opened,
// empty, or no executable ELF.
int CheckElfHeader(const char* path);
void LaunchPath(const char* path);

// Starts fullPath on partition through the loader after releasing everything; when that
// returns (the partition could not be mounted), the program takes up its menu again.
void StartProgram(const char* program, const char* programPartition);
