// The whole game header an installer writes at partition start + 0x808 (1024 bytes): its
// magic, title, transfer settings, start-up file, layer break, media and the table of
// runs that says where the disc image's bytes lie on the disk. The game-information
// module reads only a few of these fields; installing and extracting need them all.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

constexpr uint32_t kGameHeaderMagic = 0xDEADFEED;
constexpr size_t kGameHeaderBytes = 1024;
constexpr size_t kGameTitleStored = 64;     // the longest title an installer stores
constexpr size_t kGameStartupStored = 12;   // the longest start-up file name
constexpr uint32_t kGameMediaCd = 0x12;
constexpr uint32_t kGameMediaDvdType = 0x14;
// The run table starts at an odd offset; 64 runs of 12 bytes fit before the end.
constexpr int kGameMaxRuns = 64;

// One stretch of the image: `offset` in 512 KiB units (the capacities of the runs before
// it), `start` = first data sector / 256, `length` in 256-byte units.
struct GameRun {
  uint32_t offset = 0;
  uint32_t start = 0;
  uint32_t length = 0;
};

struct GameHeaderFields {
  std::string title;    // at most 64 bytes, stored as given
  std::string startup;  // at most 12 characters
  uint32_t layerBreak = 0;
  uint32_t media = kGameMediaCd;
  std::vector<GameRun> runs;  // 1 to 64
};

// The 1024 header bytes of these fields (everything else zero; transfer mode UDMA 4).
std::vector<uint8_t> GameHeaderBytes(const GameHeaderFields& fields);
// Reads the fields back; false when the magic is missing or the run table is not sound
// (no runs, or more than fit).
bool ParseGameHeader(const uint8_t* bytes, GameHeaderFields* fields);
// Whether these header bytes start with the game header's magic.
bool HasGameHeaderMagic(const uint8_t* bytes);
