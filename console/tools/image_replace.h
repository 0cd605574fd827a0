// Replacing an image file by a complete new one: the new bytes go to a file beside it,
// reach the disk, and take the image's name in one rename, so that a kill, a full disk
// or an I/O error leaves the old image or the new one, never a mix.
#pragma once

#include <cstddef>
#include <string>

// Takes a lock on a freshly written image before it takes the image's name (0, or a
// negative console code), so that the image is never unlocked in between.
using ImageRelock = int (*)(int fd);

// Writes `size` bytes as the new contents of `path` (keeping its permission bits, and
// its owner where allowed).
// With `relock`, the new file is locked through it and *heldFd, the descriptor that
// held the old file's lock, is closed and becomes the new file's. 0, or a negative
// console code (-IO_ENOSPC for a full disk, -IO_EIO otherwise); the old file is then
// untouched and no file is left beside it.
int ReplaceImageFile(const std::string& path, const char* bytes, size_t size, ImageRelock relock,
                     int* heldFd);
