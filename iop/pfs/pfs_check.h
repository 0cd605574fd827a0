// Checks a mounted volume: the superblock and its backup, every inode and continuation
// reachable from the root, the directory structure, and the bitmaps against the zones
// the objects reference. One problem per line; none for a clean volume.
#pragma once

#include <string>
#include <vector>

#include "iop/pfs/pfs_volume.h"

struct PfsCheckSummary {
  uint64_t files = 0;
  uint64_t folders = 0;
  uint64_t zonesReferenced = 0;
};

// 0 when the walk could be done (problems may still be listed), or a negative code.
int PfsCheckVolume(PfsVolume& volume, std::vector<std::string>* problems, PfsCheckSummary* summary = nullptr);
