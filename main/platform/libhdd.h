// The hard-disk library: the disk's presence and format, and partitions that carry the
// partition file system, made, grown and listed over the partition device "hdd0:" and
// the file-system device "pfs:".
#pragma once

// Name groups: the prefix a partition's name gets when it is made.
constexpr int HDD_GROUP_SYSTEM = 0;  // "__"
constexpr int HDD_GROUP_COMMON = 1;  // "+"
constexpr int HDD_GROUP_PLAIN = 2;   // the name unchanged

constexpr int HDD_MAX_NAME = 32;  // characters of a partition name, prefix included

// One partition with the partition file system, as hddGetFilesystemList gives it.
struct t_hddFilesystem {
  char name[HDD_MAX_NAME + 1];      // without its "+" or "__" prefix
  char filename[HDD_MAX_NAME + 6];  // "hdd0:" + the partition's whole name
  int fileSystemGroup;              // HDD_GROUP_*, from the prefix
  int sizeMb;                       // main partition and sub-partitions together
  int subCount;
};

// >= 0 when a hard disk answers.
int hddCheckPresent();
// >= 0 when the disk carries a partition table the driver accepts.
int hddCheckFormatted();
// Writes a new partition table (the system partitions, each with a file system); 0 on
// success. Every other partition is lost.
int hddFormat();
// Makes a partition of sizeMb (128 MB steps; sizes that are not a power of two become a
// main partition and sub-partitions) named name with the group's prefix, and makes the
// file system on it. The MB made (> 0), or a negative code; on failure nothing is left
// of the new partition.
int hddMakeFilesystem(int sizeMb, const char* name, int group);
// Adds sub-partitions worth extraMb (rounded up to 128 MB) to a partition of the list,
// and lets its file system take them in: the MB added (> 0), or a negative code with the
// partition as it was.
int hddExpandFilesystem(const t_hddFilesystem* fs, int extraMb);
// Fills up to max entries; the number filled, or a negative code.
int hddGetFilesystemList(t_hddFilesystem list[], int max);
