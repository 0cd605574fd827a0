// The pseudo-device KST:/: the launch directory, then the SYS-CONF folder of either
// memory card.
#pragma once

// 1: found (out holds the real path); 0: a KST:/ path found nowhere (out holds the input);
// -1: not a KST:/ path (out holds a copy).
int ResolveKstPath(char* out, const char* in);

// The existence test of the launcher: the file opens for reading (and is closed again).
bool FileOpens(const char* path);
