// What the file system offers by path on a mounted volume: open (with create and
// truncate), read, write, remove, folders, rename, status. Every change is one journal
// transaction: it commits when it succeeds and is undone when it fails half-way.
// Results are 0 (or a count) and the console's negative error codes.
#pragma once

#include <cstdint>
#include <string>

#include "iop/pfs/pfs_node.h"
#include "main/platform/io_common.h"

// Opens a regular file by path with the FIO_O_* flags: create, exclusive, truncate.
// -21 for a directory, -2 when missing without create, -17 when exclusive and present.
int PfsOpenFile(PfsVolume& volume, const std::string& path, int flags, int mode, PfsNode* node);
// Reads up to `size` bytes at `offset`; the count read.
int PfsReadFile(PfsVolume& volume, const PfsNode& node, uint64_t offset, void* buffer, uint32_t size);
// Writes at `offset` (a gap past the end reads as zeros); the count written. A write
// the volume has no room for is refused whole with -28. The metadata commits at close
// or when enough of it is pending.
int PfsWriteFile(PfsVolume& volume, PfsNode& node, uint64_t offset, const void* buffer, uint32_t size);
// Opening a file for writing (FIO_O_WRONLY) clears its closed flag on the disk first.
// At its close the flag is set again, the three stamps become now when it was
// written, and everything commits.
int PfsCloseWritten(PfsVolume& volume, const PfsNode& node, bool written = true);
// Reloads an open node (another descriptor may have changed it).
int PfsReloadNode(PfsVolume& volume, PfsNode* node);

int PfsRemoveFile(PfsVolume& volume, const std::string& path);
int PfsMakeDir(PfsVolume& volume, const std::string& path, int mode);
int PfsRemoveDir(PfsVolume& volume, const std::string& path);
// Renames within or across folders; a file replaces a file of the target name, a
// folder an empty folder. A folder cannot move into itself (-22).
int PfsRename(PfsVolume& volume, const std::string& from, const std::string& to);

void PfsStatOf(PfsVolume& volume, const PfsNode& node, iox_stat_t* stat);
int PfsGetStat(PfsVolume& volume, const std::string& path, iox_stat_t* stat);
// Changes mode bits, attributes (never the closed and directory bits) and stamps.
int PfsChangeStat(PfsVolume& volume, const std::string& path, const iox_stat_t& stat, unsigned int mask);
