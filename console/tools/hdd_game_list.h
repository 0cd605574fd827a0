// The disk tool's view of the games on a disk, through the "hdd0:" device: every main
// partition of the game type that holds a game header, with its parts' total size, and
// the lookup of a game by partition name or by title.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "iop/gameinfo/game_header.h"

struct InstalledGame {
  std::string name;
  uint32_t start = 0;
  uint64_t sectors = 0;  // the main partition and all its sub-partitions
  GameHeaderFields header;
};

// The games in chain order; 0 or the listing's negative code.
int ListInstalledGames(std::vector<InstalledGame>* games);
// The names of all main partitions.
int ListMainPartitionNames(std::vector<std::string>* names);
// A game named `key`: first by partition name, then by title, both ignoring case and
// trailing blanks. Null when none matches.
const InstalledGame* FindInstalledGame(const std::vector<InstalledGame>& games, const std::string& key);
// Whether two names are the same to an installer (case and trailing blanks ignored).
bool SameGameName(const std::string& a, const std::string& b);
// Reads (count sectors) at a disk sector through the device; 0 or a negative code.
int ReadDiskSectors(uint32_t sector, uint32_t count, void* buffer);
