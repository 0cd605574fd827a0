// The operations of a mounted folder (libfuse's high-level interface), each made of
// the I/O manager's calls on the mounted device. The device's general failure says
// nothing of the reason, so an operation looks first at what it is about to change
// (a name the device cannot hold, an entry that exists or is missing, a folder that is
// not empty, a full device) and answers with the errno a host program expects.
#pragma once

#define FUSE_USE_VERSION 31
#include <fuse.h>

#include "console/tools/mount_volume.h"

// The operations on `volume`, which stays mounted while they are in use.
fuse_operations MountOperations(MountedVolume* volume);
// Closes on the device the files the host has not closed when the mount ends.
void CloseOpenFiles();
