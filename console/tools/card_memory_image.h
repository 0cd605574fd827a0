// The card tool's image held in memory for one command: the card driver reads and
// writes it through a device of its own ("cardmem:NAME"), and the bytes it changed are
// written back to the file at the driver's sync (its unmount). A batch of hundreds of
// files then costs memory copies instead of a host read for every page the driver
// looks at; what reaches the file is byte for byte what the driver wrote.
#pragma once

#include <string>

constexpr const char* kMemoryImageDevice = "cardmem";

// Reads the image at hostPath and registers the device; 0, or -1 when the file cannot
// be read whole (the caller then serves it from the file itself).
int LoadMemoryImage(const std::string& hostPath, bool readOnly);
// Whether every change reached the file (false after a failed write-back).
bool MemoryImageWritten();
