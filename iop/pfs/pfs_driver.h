// The partition file-system driver module: serves "pfs0:" to "pfs3:", each mounting a
// disk partition ("hdd0:NAME") whose file system lives inside the partition.
#pragma once

#include <cstdint>

constexpr int kPfsDevctlZoneSize = 0x5001;
constexpr int kPfsDevctlFreeZones = 0x5002;  // buf (8 bytes, optional): free, total zones
// The names of entries that dread left out since the last call because their inodes
// are damaged: buf gets them NUL-terminated one after another; the result is their count.
constexpr int kPfsDevctlSkipped = 0x5003;
constexpr uint32_t kPfsZoneSize = 8192;
constexpr int kPfsMountReadOnly = 1;  // fileXioMount flag

// Module entry ("pfs_driver"): "-m <mounts>", "-o <open files>", "-n <buffers>".
int PfsDriverEntry(int argc, char** argv);
// Makes a format of the whole disk also make file systems on the system partitions it
// creates, as the console's own tools do (the module entry does it; host tools that
// format disks call it too).
void PfsFollowPartitions();
