// The card tool's hold on an image file for one command: the file is opened and locked
// before anything of it is read, and stays open (and locked) until the command ends.
#pragma once

#include <string>

#include "console/devices/image_lock.h"

// Opens the image (for writing when `kind` is exclusive) and locks it unless `lock` is
// false; the open descriptor in *fd. 0, -IO_EBUSY when another program holds the image,
// or the console error of the failed open.
int OpenLockedImage(const std::string& path, ImageLockKind kind, bool lock, int* fd);

// Creates a missing image of `bytes` zero bytes with its room on the host taken, locked
// for writing; the open descriptor in *fd. -IO_EEXIST when the file exists already; on
// any other failure (a full host file system) no file is left behind.
int CreateZeroImage(const std::string& path, unsigned bytes, int* fd);

// A new image is built under this name beside its own, and appears under its own name
// only when complete.
std::string NewImagePath(const std::string& path);
// Gives the complete new image `built` the name `path` (never replacing a file of that
// name) and makes the name reach the disk; 0, -IO_EEXIST, or another negative code.
int PublishNewImage(const std::string& built, const std::string& path);
