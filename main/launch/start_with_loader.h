// The hand-over to the loader: kestrel copies the loader into low memory and starts it
// with the program's path and partition; the loader replaces kestrel with the program.
#pragma once

// Starts fullPath (a path form of the launcher) living on partition ("hdd0:" + name, or
// empty). Returns only when the partition cannot be mounted on pfs0:.
void StartWithLoader(const char* fullPath, const char* partition);

// The program's folder for the host redirection: fullPath cut behind its last '/', the
// '/' kept ("pfs0:/APPS/" for "pfs0:/APPS/X.ELF"); "pfs0:" when it has none. out holds
// 1025 bytes.
void ProgramFolder(const char* fullPath, char* out);

// Copies the built-in loader image's loadable segments into EE memory and gives its
// entry point; -1 when the image does not fit below 1 MB (nothing is started then).
int PlaceLoaderImage(unsigned int* entry);
