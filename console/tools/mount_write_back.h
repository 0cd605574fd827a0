// When a mount's changes reach the host disk. A card image is held in memory and its
// changes are written back as a whole (through a rollback journal beside the image), so
// writing it back at every closed file would make a copy of thousands of small files
// write the card thousands of times: a closed file is written back at once when the last write-back is
// a second old, else within the second by a thread of its own. fsync and the unmount
// write back at once. A partition's changes reach its image as they are made; a
// write-back commits them and flushes the image to the host disk.
#pragma once

#include <mutex>

#include "console/tools/mount_volume.h"

// The lock every operation on the mounted device holds (the thread's write-backs too).
std::mutex& MountDeviceLock();

void StartWriteBacks(MountedVolume* volume);
// After a changed file was closed (the caller holds the device lock): 0 or the
// negative errno of a write-back made now.
int WriteBackAfterClose();
// Now (fsync; the caller holds the device lock): 0 or a negative errno.
int WriteBackNow();
// Stops the thread and writes back what is left: true when every change reached the
// host disk, including those of earlier write-backs that had failed.
bool StopWriteBacks();
