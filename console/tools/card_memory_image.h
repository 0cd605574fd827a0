// The card tool's image held in memory for one command: the card driver reads and
// writes it through a device of its own ("cardmem:NAME"), and the bytes it changed are
// written back to the file at the driver's sync (its unmount). A batch of hundreds of
// files then costs memory copies instead of a host read for every page the driver
// looks at; what reaches the file is byte for byte what the driver wrote, as a whole
// new file that replaces the old one.
#pragma once

#include <string>

#include "console/tools/image_replace.h"

constexpr const char* kMemoryImageDevice = "cardmem";

// Reads the image at hostPath and registers the device; 0, or -1 when the file cannot
// be read whole (the caller then serves it from the file itself).
int LoadMemoryImage(const std::string& hostPath, bool readOnly);
// Whether every change reached the file (false after a failed write-back).
bool MemoryImageWritten();
// Hands over the descriptor that holds the image's lock: each write-back locks the new
// file through `relock` before it takes the image's name, and keeps its descriptor.
// The descriptor held before is closed (-1 hands back none and ends the holding).
void HoldMemoryImageLock(int fd, ImageRelock relock);
// Writes the changes made so far back to the file (a program that keeps the image
// mounted for long); 0 or a negative code, the changes then stay to be written.
int WriteBackMemoryImage();
// Whether changes wait to be written back.
bool MemoryImageChanged();
