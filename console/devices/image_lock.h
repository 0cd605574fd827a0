// Locks on image files (memory cards, disk images), so that two programs never change
// one image at once. The lock is an open-file-description lock on the whole file: it
// belongs to the open file, lasts until that file is closed, and conflicts with the
// locks of every other open of the image, in this process or another. A program that
// only reads takes a shared lock; one that writes, and the console for as long as an
// image is inserted or mounted, takes an exclusive one.
#pragma once

#include <string>

enum class ImageLockKind { kShared, kExclusive };

// Takes the lock on an open host file descriptor (opened for reading for a shared lock,
// for writing for an exclusive one): 0, -IO_EBUSY when another open of the image holds a
// conflicting lock, or another negative console error code.
int TakeImageLock(int fd, ImageLockKind kind);

// The words for a refused lock: "IMAGE is in use by another program (...)".
std::string ImageInUseMessage(const std::string& image);
// What a read-only command says when it looks at an image without a lock (--shared).
std::string ImageSharedWarning(const std::string& image);
