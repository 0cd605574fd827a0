// The module's view of the disk: the ATA unit named "hdd0:", the walk over its chain of
// partition headers that keeps the game partitions, and the game records built from
// each game's header.
#pragma once

#include <cstdint>

constexpr uint16_t kGamePartitionType = 0x1337;
constexpr uint32_t kGameHeaderSector = 0x808;  // from the partition's first sector
constexpr int kGameHeaderTitle = 0x008;
constexpr int kGameHeaderTitleSpace = 128;
constexpr int kGameHeaderFlag = 0x0A8;
constexpr int kGameHeaderStartup = 0x0AC;
constexpr int kGameHeaderMedia = 0x0EC;
constexpr uint8_t kGameMediaDvd = 0x14;

struct GameDisk {
  int unit = -1;
  uint32_t totalSectors = 0;
};

// What the module keeps of one game partition's APA header.
struct GamePartition {
  char name[33];
  uint32_t start;
  uint32_t sectors;  // main length plus the lengths of its sub-partitions
};

struct GameRecord {
  char name[33];
  char title[65];
  char startup[13];
  uint8_t flag;
  uint32_t dvd;
  uint32_t start;
  uint32_t sizeKb;
};

struct GameList {
  GameRecord* records = nullptr;
  int count = 0;
};

// Opens the disk of a device name: "hdd" followed by one digit and ":" and nothing
// more. 0, or kGameInfoNoDisk.
int OpenGameDisk(const char* device, GameDisk* disk);
// Moves two sectors (one game header or APA header) between the disk and bytes: the
// bytes moved (1024), or the ATA driver's negative result.
int ReadTwoSectors(const GameDisk& disk, uint32_t sector, uint8_t* bytes);
int WriteTwoSectors(const GameDisk& disk, uint32_t sector, const uint8_t* bytes);

// Walks the header chain and builds the records of its game partitions: 0, or
// kGameInfoNoMemory, kGameInfoBrokenChain + n, or a failed game-header read (-1).
// The list is emptied first; FreeGameList releases it.
int BuildGameList(const GameDisk& disk, GameList* list);
void FreeGameList(GameList* list);
