// Where an installed game's image lies: the sizes of its main partition and
// sub-partitions, the runs of the game header's table, and the partition name made from
// the start-up file and the title. The image's bytes fill the main partition from its
// sector 8192 (the 4 MiB before hold the header, the icon bundle and the game header),
// then each sub-partition in turn from its sector 2048.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "iop/gameinfo/game_header.h"

constexpr uint32_t kGameMainDataStart = 0x2000;  // sectors into the main partition
constexpr uint32_t kGameSubDataStart = 0x800;    // sectors into a sub-partition
constexpr uint32_t kGameSmallestPart = 0x40000;  // 128 MiB

// The partition sizes (in sectors, powers of two from 128 MiB to maxPartition; the main
// partition first) that hold `dataSectors` sectors of image; empty when that takes more
// parts than a game header can list.
std::vector<uint32_t> GamePartitionSizes(uint64_t dataSectors, uint32_t maxPartition);
// The run table for an image of `dataSectors` sectors in parts at these starts and sizes.
std::vector<GameRun> GameRuns(const std::vector<uint32_t>& starts, const std::vector<uint32_t>& sizes,
                              uint64_t dataSectors);
// The first data sector of part `index` (0 the main partition) that starts at `start`.
uint32_t GameDataStart(uint32_t start, size_t index);

// "PP." + the start-up file's four letters + "-" + its five digits + ".." + the title's
// first 16 bytes, upper case, other characters replaced ("X" for a letter, "0" for a
// digit, "_" in the title). A start-up name shorter than the pattern counts its missing
// characters as replaced ones, so the title always follows.
std::string GamePartitionName(const std::string& startup, const std::string& title);
