// The game-information module renames a game found by its title, so a rename is aimed at
// the chosen game only when no other installed game carries that title. The check reads
// every game partition's title from the disk, whether the manager has loaded its
// information or not.
#pragma once

#include "main/hddman/partition_table.h"

// The record of another installed game (loaded or not) whose title on the disk is
// title, or nullptr when there is none. Games whose information cannot be read are not
// found by title either and are passed over.
const PartitionRecord* OtherGameTitled(const PartitionRecord& chosen, const char* title);
