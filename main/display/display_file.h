// Reading the display's files (skins, fonts, language files) from any console path.
#pragma once

#include <cstddef>
#include <cstdint>

// Prepares path into resolved (1025 bytes) and opens it for reading: a handle, or a
// negative code.
int OpenDisplayFile(const char* path, char* resolved);
int ReadDisplayFile(int handle, void* buffer, int length);
int SeekDisplayFile(int handle, int offset, int whence);
void CloseDisplayFile(int handle);
// The file's size from its end position (the position is put back to the start).
int DisplayFileSize(int handle);
// After a picture was read from a "hdd0:/" path: unmounts partition slot 0, which the
// path preparation mounted for it.
void ReleaseDeviceAfterPicture(const char* path);
