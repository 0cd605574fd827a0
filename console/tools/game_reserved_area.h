// The reserved area of a game's main partition as kestrel installs it: after the
// partition header, at byte 0x1000, the icon bundle the console's own browser shows (a
// file table, a system.cnf text, an icon.sys text and kestrel's own icon made by the
// icon maker), and at byte 0x101000 the game header.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

constexpr uint32_t kGameReservedFirstSector = 8;   // partition sectors 8 to 8191
constexpr uint32_t kGameReservedSectors = 8184;
constexpr uint32_t kGameHeaderOffset = 0x101000;   // bytes from the partition's start

// The bytes of partition sectors 8 to 8191 for a game of this title and game header.
std::vector<uint8_t> GameReservedArea(const std::string& title, const std::vector<uint8_t>& gameHeader);
// The icon.sys-style text shown beside the icon (kestrel's wording and colours).
std::string GameIconText(const std::string& title);
