/*
 * Keeps, for each folder, the place of every name and the free room of every chunk, held in
 * volume.dirIndexes. The first request scans the folder chunk by chunk; after a change only the
 * touched chunk needs reading again. An index counts only while its recorded size equals the
 * folder's, so code that grows or shrinks a folder must update that size too, or the next request
 * scans from the start.
 */
#include "iop/pfs/pfs_dir_index.h"

#include <set>

#include "iop/pfs/pfs_dir.h"

namespace {

constexpr uint32_t kShortestEntry = 12;  // PfsEntryMinLength(1)
constexpr uint32_t kLongestEntry = 264;  // PfsEntryMinLength(255)

uint64_t KeyOf(const PfsExtent& self) { return static_cast<uint64_t>(self.sub) << 32 | self.zone; }

// Lengths go in steps of 4: 12 gives slot 0, 16 slot 1 and 264 slot 63. A length below 12 would
// wrap around, being unsigned.
size_t HintOf(uint32_t length) { return (length - kShortestEntry) / 4; }

}  // namespace

PfsDirIndex* PfsHeldFolderIndex(PfsVolume& volume, const PfsNode& dir) {
  const auto found = volume.dirIndexes.find(KeyOf(dir.self));
  if (found == volume.dirIndexes.end() || !found->second.usable || found->second.size != dir.size) return nullptr;
  return &found->second;
}

PfsDirIndex* PfsFolderIndex(PfsVolume& volume, const PfsNode& dir, int* error) {
  *error = 0;
  const auto found = volume.dirIndexes.find(KeyOf(dir.self));
  if (found != volume.dirIndexes.end()) {
    // An unusable index stays in the map as a marker, so the folder is not scanned again on each
    // call.
    if (!found->second.usable) return nullptr;
    if (found->second.size == dir.size) return &found->second;
  }
  PfsDirIndex& index = volume.dirIndexes[KeyOf(dir.self)];
  index = PfsDirIndex{};
  index.size = dir.size;
  index.room.assign(dir.size / kPfsChunkSize, 0);
  index.scanFrom.assign(HintOf(kLongestEntry) + 1, 0);
  for (uint64_t chunk = 0; chunk < index.room.size() && index.usable; ++chunk) {
    if ((*error = PfsIndexChunk(volume, dir, index, chunk)) != 0) {
      volume.dirIndexes.erase(KeyOf(dir.self));
      return nullptr;
    }
  }
  return index.usable ? &index : nullptr;
}

int PfsIndexChunk(PfsVolume& volume, const PfsNode& dir, PfsDirIndex& index, uint64_t chunk) {
  std::vector<PfsRawEntry> entries;
  bool sound = true;
  const int rc = PfsDirChunkEntries(volume, dir, chunk, &entries, &sound);
  if (rc != 0) return rc;
  if (chunk >= index.room.size()) index.room.resize(chunk + 1, 0);
  uint16_t best = 0;
  int previous = -1;
  std::set<std::string> here;
  for (const PfsRawEntry& entry : entries) {
    const bool empty = entry.zone == 0 || entry.nameLength == 0;
    // A live entry offers only its slack: 40 bytes allocated to a name that needs 12 leave 28.
    const uint32_t room = empty ? entry.length : entry.length - PfsEntryMinLength(entry.nameLength);
    if (room > best) best = static_cast<uint16_t>(room);
    if (!empty) {
      const PfsDirPlace place{chunk, entry.offset, previous};
      const auto [it, added] = index.names.try_emplace(entry.name, place);
      // A name met twice cannot be told apart by name: such a folder is scanned instead.
      if (!here.insert(entry.name).second || (!added && it->second.chunk != chunk)) index.usable = false;
      it->second = place;
    }
    previous = static_cast<int>(entry.offset);
  }
  index.room[chunk] = best;
  // With a best room of 20, only the slots for 12, 16 and 20 are lowered to this chunk; a search
  // may then start there again.
  for (uint32_t length = kShortestEntry; length <= kLongestEntry && length <= best; length += 4)
    if (index.scanFrom[HintOf(length)] > chunk) index.scanFrom[HintOf(length)] = chunk;
  return 0;
}

int64_t PfsChunkWithRoom(PfsDirIndex& index, uint32_t length) {
  // No chunk before this one fits, so the search resumes here. When none fits it is parked at
  // room.size(), the number the next appended chunk will get.
  uint64_t& from = index.scanFrom[HintOf(length)];
  for (uint64_t chunk = from; chunk < index.room.size(); ++chunk) {
    if (index.room[chunk] >= length) {
      from = chunk;
      return static_cast<int64_t>(chunk);
    }
  }
  from = index.room.size();
  return -1;
}

void PfsForgetFolder(PfsVolume& volume, const PfsExtent& self) { volume.dirIndexes.erase(KeyOf(self)); }

void PfsForgetFolders(PfsVolume& volume) { volume.dirIndexes.clear(); }
