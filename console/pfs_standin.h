// The partition file-system stand-in: serves "pfs0:" to "pfs3:" by mounting a disk
// partition ("hdd0:NAME") and keeping its files in a host folder beside the disk image
// (IMAGE.pfs/NAME/). The folder is made on the first mount and follows the partition:
// renamed with it, removed with it, emptied by a format. A record beside the folder
// (IMAGE.pfs/NAME@) holds the partition's start and creation time, so that a partition
// removed and made again under the same name (by another tool, say) starts empty.
// Capacity follows the partition's size, main and sub-partitions together.
#pragma once

#include <cstdint>
#include <string>

constexpr int kPfsDevctlZoneSize = 0x5001;
constexpr int kPfsDevctlFreeZones = 0x5002;
constexpr uint32_t kPfsZoneSize = 8192;
constexpr int kPfsMountReadOnly = 1;  // fileXioMount flag

// Module entry ("pfs_driver"): "-m <mounts>", "-o <open files>", "-n <buffers>".
int PfsDriverEntry(int argc, char** argv);
// Makes the partition driver tell this stand-in about removed, renamed and formatted
// partitions (the module entry does it; host tools that change partitions call it too).
void PfsFollowPartitions();

// The host file behind a path of a mounted unit ("pfs0:/APPS/X.ELF"); empty when the unit
// is not mounted or the path would leave the partition's folder.
std::string PfsHostPathOfDevicePath(const std::string& devicePath);
