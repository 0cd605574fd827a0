/*
 * Compares a wanted title with the title read afresh from the disk for each other game in
 * partitionTable, stopping at the first exact, case-sensitive match.
 */
#include "main/hddman/game_title_check.h"

#include <cstring>

#include "main/hddman/game_info_client.h"

namespace {

bool IsGame(const PartitionRecord& record) {
  return record.status == kStatusGameLoaded || record.status == kStatusGameNotLoaded;
}

}  // namespace

const PartitionRecord* OtherGameTitled(const PartitionRecord& chosen, const char* title) {
  for (int i = 0; i < partitionTable.count; ++i) {
    const PartitionRecord& other = partitionTable.records[i];
    // The name test also skips the chosen game when the caller passes a copy instead of the
    // table's own record.
    if (&other == &chosen || !IsGame(other) || std::strcmp(other.name, chosen.name) == 0) continue;
    GameInfo onDisk;
    if (HdlGetGameInfo(other.name, &onDisk) != 0) continue;
    if (std::strcmp(onDisk.title, title) == 0) return &other;
  }
  return nullptr;
}
