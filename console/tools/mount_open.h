// Making a card image or a disk partition ready for a mount: the image opened and
// locked, the drivers started on the IOP model, the device mounted. Each writes what
// went wrong to stderr.
#pragma once

#include <string>

#include "console/tools/mount_volume.h"

// 0 with *volume set (vmc0:), or 1.
int OpenCardVolume(const std::string& image, bool readOnly, MountedVolume* volume);
// 0 with *volume set (pfs0:), or 1.
int OpenPartitionVolume(const std::string& image, const std::string& partition, bool readOnly,
                        MountedVolume* volume);
// Unmounts the device and releases the image and its lock (after the last write-back).
void CloseVolume(MountedVolume* volume);
