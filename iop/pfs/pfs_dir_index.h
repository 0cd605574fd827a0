// What a scan of a folder learns, kept for as long as the volume stays mounted: where
// each name sits and how much room each chunk has for a new entry. With it, adding,
// finding and removing an entry read one chunk instead of the whole folder, so that a
// folder of many thousands of entries fills in linear time. Every change to a folder's
// chunks updates its index (or forgets it); an undone transaction forgets them all.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <unordered_map>
#include <vector>

#include "iop/pfs/pfs_layout.h"

struct PfsVolume;
struct PfsNode;

// Where a named entry sits in its folder.
struct PfsDirPlace {
  uint64_t chunk = 0;
  uint32_t offset = 0;
  int previous = -1;  // offset of the entry before it in its chunk; -1 when it opens it
};

struct PfsDirIndex {
  uint64_t size = 0;   // the folder's size when the index was last brought up to date
  bool usable = true;  // false for a folder the index cannot describe (a name twice)
  std::unordered_map<std::string, PfsDirPlace> names;
  std::vector<uint16_t> room;      // per chunk: the longest entry a new name can take there
  std::vector<uint64_t> scanFrom;  // per entry length / 4: every chunk before it has less room
};

// The folders' indexes of a volume, by inode (sub << 32 | zone).
using PfsDirIndexes = std::map<uint64_t, PfsDirIndex>;

// The folder's index, built by one scan when there is none; null when the folder cannot
// be indexed (*error 0: scan it instead) or a chunk could not be read (*error set).
PfsDirIndex* PfsFolderIndex(PfsVolume& volume, const PfsNode& dir, int* error);
// The index when one is held, without building it.
PfsDirIndex* PfsHeldFolderIndex(PfsVolume& volume, const PfsNode& dir);
// Reads one chunk again after it changed: its names' places and its room.
int PfsIndexChunk(PfsVolume& volume, const PfsNode& dir, PfsDirIndex& index, uint64_t chunk);
// The first chunk with room for an entry of `length` bytes, or -1 when none has.
int64_t PfsChunkWithRoom(PfsDirIndex& index, uint32_t length);
void PfsForgetFolder(PfsVolume& volume, const PfsExtent& self);
void PfsForgetFolders(PfsVolume& volume);
