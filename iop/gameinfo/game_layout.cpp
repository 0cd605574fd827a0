/*
 * Plans how an image is spread over partitions: GamePartitionSizes picks the sizes, and once the
 * parts have start sectors, GameRuns turns both lists into the header's run table. The two must
 * agree on the space reserved at the front of each part, 8192 sectors in the first and 2048 in the
 * others. GamePartitionName is independent of them.
 */
#include "iop/gameinfo/game_layout.h"

namespace {

uint32_t SmallestHolding(uint64_t sectors) {
  uint64_t size = kGameSmallestPart;
  while (size < sectors) size *= 2;
  return static_cast<uint32_t>(size);
}

// A position past the end gives NUL, which Letter turns into "X" and Digit into "0", so "SL"
// yields "SLXX-00000".
char CharAt(const std::string& text, size_t at) { return at < text.size() ? text[at] : '\0'; }

char Letter(char c) {
  if (c >= 'a' && c <= 'z') return static_cast<char>(c - 'a' + 'A');
  return c >= 'A' && c <= 'Z' ? c : 'X';
}

char Digit(char c) { return c >= '0' && c <= '9' ? c : '0'; }

char TitleChar(char c) {
  if (c >= 'a' && c <= 'z') return static_cast<char>(c - 'a' + 'A');
  return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ? c : '_';
}

}  // namespace

std::vector<uint32_t> GamePartitionSizes(uint64_t dataSectors, uint32_t maxPartition) {
  if (maxPartition < kGameSmallestPart) return {};
  if (dataSectors + kGameMainDataStart <= maxPartition) return {SmallestHolding(dataSectors + kGameMainDataStart)};
  std::vector<uint32_t> sizes{maxPartition};
  // Cannot wrap, because the line above has ruled out an image that fits the main partition.
  uint64_t rest = dataSectors - (maxPartition - kGameMainDataStart);
  while (rest > 0) {
    if (sizes.size() == static_cast<size_t>(kGameMaxRuns)) return {};
    // Only the last part may be smaller than maxPartition. With a maximum of 0x40000, 300000
    // sectors leave 300000 - 253952 = 46048 for one sub-partition.
    const uint32_t size = rest + kGameSubDataStart <= maxPartition ? SmallestHolding(rest + kGameSubDataStart)
                                                                   : maxPartition;
    sizes.push_back(size);
    const uint64_t capacity = size - kGameSubDataStart;
    rest -= rest < capacity ? rest : capacity;
  }
  return sizes;
}

uint32_t GameDataStart(uint32_t start, size_t index) {
  return start + (index == 0 ? kGameMainDataStart : kGameSubDataStart);
}

std::vector<GameRun> GameRuns(const std::vector<uint32_t>& starts, const std::vector<uint32_t>& sizes,
                              uint64_t dataSectors) {
  std::vector<GameRun> runs;
  uint64_t capacityBefore = 0, rest = dataSectors;
  for (size_t i = 0; i < starts.size() && i < sizes.size() && rest > 0; ++i) {
    const uint32_t dataStart = GameDataStart(starts[i], i);
    const uint64_t capacity = sizes[i] - (dataStart - starts[i]);
    const uint64_t taken = rest < capacity ? rest : capacity;
    // Sectors are 512 bytes, so 1024 of them make a 512 KiB unit and each is two 256-byte units. A
    // full 0x40000 main partition holds 253952 sectors, giving the next run offset 248.
    runs.push_back({static_cast<uint32_t>(capacityBefore / 1024), dataStart >> 8,
                    static_cast<uint32_t>(taken * 2)});
    capacityBefore += capacity;
    rest -= taken;
  }
  return runs;
}

std::string GamePartitionName(const std::string& startup, const std::string& title) {
  std::string name = "PP.";
  for (size_t i = 0; i < 4; ++i) name += Letter(CharAt(startup, i));
  name += '-';
  // Positions 4 and 8 are skipped as separators: "SLES_501.23" gives "SLES-50123".
  for (size_t i : {5, 6, 7, 9, 10}) name += Digit(CharAt(startup, i));
  name += "..";
  for (size_t i = 0; i < title.size() && i < 16; ++i) name += TitleChar(title[i]);
  return name;
}
