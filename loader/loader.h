// The loader program: started by kestrel with a program path and its partition, it clears
// the memory kestrel occupied, reads the program's segments into place and starts it.
#pragma once

#include <cstdint>

// The program's main. Never returns: it starts the target or halts.
int LoaderMain(int argc, char** argv);

// 1 and *entry (and *gp) when the program was loaded, -1 and *entry 0 otherwise.
int LoadElfAny(const char* path, uint32_t* entry, uint32_t* gp);
// Reads the program through the extended file-I/O client. 0 and *entry when loaded, -1
// and *entry 0 otherwise; nothing is written outside the program's memory.
int ReadElfSegments(const char* path, uint32_t* entry);

// The argument the target is started with: for a hard-disk program (path on pfs0) the
// file name behind "host:", which the host redirection leads into its folder; otherwise
// the path unchanged. out holds 1025 bytes.
void TargetArgument(const char* path, char* out);
