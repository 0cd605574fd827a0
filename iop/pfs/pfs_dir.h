// Directories: 512-byte chunks tiled by entries (target inode, name, allocated length
// with the target's type bits), and paths resolved through them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "iop/pfs/pfs_node.h"

struct PfsDirEntry {
  uint32_t zone = 0;
  uint16_t sub = 0;
  uint16_t type = 0;  // the target's mode & 0xF000
  std::string name;
};

// One entry of a chunk as stored, for the check.
struct PfsRawEntry {
  uint32_t offset = 0;
  uint32_t zone = 0;
  uint8_t sub = 0;
  uint8_t nameLength = 0;
  uint16_t length = 0;
  uint16_t type = 0;
  std::string name;
};
// The entries of chunk `index` in order; *sound is false when one breaks the layout
// (the entries before it are given).
int PfsDirChunkEntries(PfsVolume& volume, const PfsNode& dir, uint64_t index, std::vector<PfsRawEntry>* entries,
                       bool* sound);

// Fills one fresh chunk: "." (12 bytes) and ".." taking the rest.
void PfsInitDirChunk(uint8_t* chunk, const PfsExtent& self, const PfsExtent& parent);

// The next entry with a name from *position (a byte offset into the directory) on;
// 1 and the entry, 0 at the end, or a negative code. Entries that break the layout end
// their chunk.
int PfsDirNext(PfsVolume& volume, const PfsNode& dir, uint64_t* position, PfsDirEntry* entry);
// 0 and the entry, -2 when there is none of that name (compared byte for byte).
int PfsDirLookup(PfsVolume& volume, const PfsNode& dir, const std::string& name, PfsDirEntry* entry);
// Adds an entry: into the first entry with enough slack (or a free one), else into a
// new chunk at the end (the directory grows by a zone when its zones are full).
int PfsDirAdd(PfsVolume& volume, PfsNode& dir, const std::string& name, const PfsExtent& target, uint16_t type);
// Removes the named entry: merged into the entry before it, or blanked when it opens
// its chunk (a blanked lone last chunk leaves the directory).
int PfsDirRemove(PfsVolume& volume, PfsNode& dir, const std::string& name);
int PfsDirSetParent(PfsVolume& volume, const PfsNode& dir, const PfsExtent& parent);
// 1 when it holds nothing but "." and "..", 0 when it does, or a negative code.
int PfsDirIsEmpty(PfsVolume& volume, const PfsNode& dir);

// Paths: components split at '/', "." and ".." followed through the entries.
// -2 for a missing component, -20 for a component that is not a directory, -91 for a
// name longer than 255 bytes.
int PfsResolve(PfsVolume& volume, const std::string& path, PfsNode* node);
// The directory that holds the last component, and that component ("" for the root).
int PfsResolveParent(PfsVolume& volume, const std::string& path, PfsNode* parent, std::string* leaf);
