// Objects of the file system (files and directories): the inode, its chain of
// continuation descriptors and the data extents they list.
#pragma once

#include <cstdint>
#include <vector>

#include "iop/pfs/pfs_volume.h"

struct PfsNode {
  PfsExtent self;                       // the inode zone, count 1
  std::vector<PfsExtent> data;          // data extents in order
  std::vector<uint32_t> dataSlots;      // global slot number of each data extent
  std::vector<PfsExtent> descriptors;   // the inode, then each continuation
  uint32_t slotsUsed = 0;
  uint16_t mode = 0;
  uint64_t size = 0;
};

inline bool PfsIsDir(const PfsNode& node) { return (node.mode & kPfsModeType) == kPfsModeDir; }
inline bool PfsIsFile(const PfsNode& node) { return (node.mode & kPfsModeType) == kPfsModeFile; }

// Reads the inode at (zone, sub) and walks its descriptor chain. -5 for a damaged
// object: bad magic or checksum, a loop in the chain, an extent outside the volume, a
// size past the extents.
int PfsLoadNode(PfsVolume& volume, uint32_t zone, uint16_t sub, PfsNode* node);
// The node's inode block (cached, to change and mark dirty).
PfsBlock* PfsInodeBlock(PfsVolume& volume, const PfsNode& node, int* error);

uint64_t PfsNodeCapacity(const PfsVolume& volume, const PfsNode& node);  // bytes its data zones hold
// Adds zones so that the node holds at least `bytes`: the last extent grows in place
// where the next zones are free, otherwise new extents follow (with continuation
// descriptors as the inode's slots run out). -28 when the volume has no room.
int PfsGrowNode(PfsVolume& volume, PfsNode& node, uint64_t bytes);
// The sector holding byte `offset` of the node's data, and how many sectors follow it
// in the same extent (itself included).
int PfsMapOffset(const PfsVolume& volume, const PfsNode& node, uint64_t offset, uint32_t* part,
                 uint32_t* sector, uint32_t* run);

// Whether every zone the node holds is marked used in the bitmaps. A node naming free
// zones is damaged: writing through it would land in zones another file may get.
bool PfsNodeZonesMarked(const PfsVolume& volume, const PfsNode& node);

// Frees the data zones and continuations and leaves an empty object.
int PfsTruncateNode(PfsVolume& volume, PfsNode& node);
// Frees every zone of the node, its inode's too.
int PfsFreeNode(PfsVolume& volume, const PfsNode& node);

// A fresh inode: self, the three stamps, zones used 1, one slot, one descriptor.
void PfsInitInode(uint8_t* block, const PfsExtent& self, uint16_t mode, uint16_t attr, uint16_t owner,
                  const uint8_t stamp[8]);
void PfsSetStamps(uint8_t* block, const uint8_t stamp[8]);
void PfsEmptyAttributes(uint8_t* block);  // the attribute area of a regular file
// Creates an inode (and, for a file, its attribute area) in the zone given.
PfsBlock* PfsCreateInode(PfsVolume& volume, const PfsExtent& self, uint16_t mode, uint16_t attr,
                         const uint8_t stamp[8]);
// The console clock's reading in the file system's stamp layout.
void PfsNow(uint8_t stamp[8]);
