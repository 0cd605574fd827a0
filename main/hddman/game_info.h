// What the game-information module tells about one installed game, as the hard-disk
// manager keeps it in its partition record.
#pragma once

#include <cstdint>

struct GameInfo {
  char partitionName[33];
  char title[65];
  char startup[13];
  uint32_t dvd;  // 1 for a DVD game, 0 for a CD game
};
