/*
 * Walks the partition listing of hdd0: into a flat list of parts and filters that list for the
 * callers. A game is recognised in two steps, by its partition's type and then by a header read
 * straight from its sectors. Nothing is kept between calls, so each call lists the disk afresh.
 */
#include "console/tools/hdd_game_list.h"

#include <cstring>

#include "iop/apadisk/apa_header.h"
#include "iop/apadisk/apadisk.h"
#include "iop/gameinfo/game_list.h"
#include "iop/platform/iomanx.h"

namespace {

struct ListedPart {
  std::string name;
  uint32_t start;
  uint64_t sectors;
  uint32_t mode;
  bool sub;
};

// Appends to *parts. When a read fails, the entries gathered so far stay there and the negative
// code is returned once the handle is closed.
int ListParts(std::vector<ListedPart>* parts) {
  const int fd = iomanX_dopen("hdd0:");
  if (fd < 0) return fd;
  iox_dirent_t entry;
  int rc;
  while ((rc = iomanX_dread(fd, &entry)) > 0) {
    entry.name[sizeof entry.name - 1] = '\0';
    const uint64_t bytes = (static_cast<uint64_t>(entry.stat.hisize) << 32) | entry.stat.size;
    parts->push_back({entry.name, entry.stat.private_5, bytes / kApaSectorSize, entry.stat.mode,
                      (entry.stat.attr & kApaFlagSub) != 0});
  }
  iomanX_dclose(fd);
  return rc < 0 ? rc : 0;
}

// Folds ASCII letters only and drops blanks at the end only: "Game  " and "GAME" match, " GAME"
// does not.
std::string Folded(const std::string& text) {
  std::string folded = text;
  while (!folded.empty() && folded.back() == ' ') folded.pop_back();
  for (char& c : folded)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return folded;
}

}  // namespace

int ReadDiskSectors(uint32_t sector, uint32_t count, void* buffer) {
  ApaSectorRange range{sector, count};
  return iomanX_devctl("hdd0:", kApaDevctlReadSectors, &range, sizeof range, buffer, count * kApaSectorSize);
}

int ListInstalledGames(std::vector<InstalledGame>* games) {
  std::vector<ListedPart> parts;
  const int rc = ListParts(&parts);
  if (rc < 0) return rc;
  for (const ListedPart& part : parts) {
    if (part.sub || part.mode != kGamePartitionType) continue;
    uint8_t header[kGameHeaderBytes];
    InstalledGame game;
    if (ReadDiskSectors(part.start + kGameHeaderSector, 2, header) != 0 || !ParseGameHeader(header, &game.header))
      continue;  // a partition of the game type without a game in it
    game.name = part.name;
    game.start = part.start;
    // Parts belong together by name. The main part matches itself here, so its own size is in the
    // sum.
    for (const ListedPart& other : parts)
      if (other.name == part.name) game.sectors += other.sectors;
    games->push_back(game);
  }
  return 0;
}

int ListMainPartitionNames(std::vector<std::string>* names) {
  std::vector<ListedPart> parts;
  const int rc = ListParts(&parts);
  for (const ListedPart& part : parts)
    if (!part.sub) names->push_back(part.name);
  return rc;
}

bool SameGameName(const std::string& a, const std::string& b) { return Folded(a) == Folded(b); }

// A partition name anywhere in the list wins over an earlier title. The result points into
// `games`, so it lasts only as long as that vector stays unchanged.
const InstalledGame* FindInstalledGame(const std::vector<InstalledGame>& games, const std::string& key) {
  for (const InstalledGame& game : games)
    if (SameGameName(game.name, key)) return &game;
  for (const InstalledGame& game : games)
    if (SameGameName(game.header.title, key)) return &game;
  return nullptr;
}
