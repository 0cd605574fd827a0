// The lock a mount holds on its image for as long as it is mounted: exclusive when it
// may write, shared when read-only, so that the console and the tools refuse the image
// meanwhile and a mount refuses an image they use.
#pragma once

// An open-file-description lock on the whole file: 0, -IO_EBUSY when another open of
// the image holds a conflicting lock, or another negative console code.
int LockMountedImage(int fd, bool exclusive);
// The exclusive lock, in the form a write-back takes for each new image file.
int LockMountedImageExclusive(int fd);
