/*
 * Rebuilds the global partition list from the directory of hdd0:. ListPartitions empties the list,
 * then keeps the main partitions that Shown accepts, until the names run out or the array is full.
 */
#include "main/browser/listing/partition_list.h"

#include <cstdio>
#include <initializer_list>
#include <cstring>

#include "main/platform/filexio.h"

char PartitionNames[kMaxPartitionNames][256];
int partitionCount = 0;
bool partitionListBuilt = false;

namespace {

bool Shown(const char* name) {
  const size_t length = std::strlen(name);
  // The length test keeps name + length - 4 inside the string. "PP.GAME.PCB" is hidden, "PP.GAME"
  // shown.
  if (std::strncmp(name, "PP.", 3) == 0 && length >= 4 && std::strcmp(name + length - 4, ".PCB") == 0)
    return false;
  if (std::strncmp(name, "__", 2) == 0) {
    // Of the names starting with "__" only these pass, compared whole: "__bootx" stays hidden.
    for (const char* system : {"__boot", "__net", "__system", "__sysconf", "__contents", "__common"})
      if (std::strcmp(name, system) == 0) return true;
    return false;
  }
  return true;
}

}  // namespace

int ListPartitions() {
  partitionCount = 0;
  // Set before the open, so a failed open also counts as built, with no partitions.
  partitionListBuilt = true;
  const int fd = fileXioDopen("hdd0:");
  if (fd < 0) return 0;
  iox_dirent_t entry;
  while (partitionCount < kMaxPartitionNames && fileXioDread(fd, &entry) > 0) {
    if (entry.stat.mode != 0x0100 || entry.stat.attr != 0) continue;  // PFS main partitions
    entry.name[sizeof entry.name - 1] = '\0';
    if (!Shown(entry.name)) continue;
    std::snprintf(PartitionNames[partitionCount++], 256, "%s", entry.name);
  }
  fileXioDclose(fd);
  return partitionCount;
}
