/*
 * Stores folders as chunks of variable-length entries, whose lengths chain from the start of a
 * chunk to its end, and resolves paths through them. Lookups and additions ask the folder's
 * in-memory index first and scan the chunks when it cannot answer. Adding and removing change a
 * cached block, mark it dirty and then refresh the held index, which would otherwise point at old
 * offsets. Path resolution starts at the root inode and does one lookup and one inode load per
 * component.
 */
#include "iop/pfs/pfs_dir.h"

#include <cstring>
#include <vector>

#include "iop/apadisk/apa_header.h"
#include "main/platform/io_common.h"

namespace {

// The length shares its 16-bit field with the type, which sits in the bits above it.
constexpr uint16_t kLengthMask = 0x0FFF;

// The 8-byte header of an entry, unpacked; the name follows at offset 8. Bytes 6 and 7 hold both
// length and type.
struct RawEntry {
  uint32_t zone;
  uint8_t sub;
  uint8_t nameLength;
  uint16_t length;
  uint16_t type;
  bool Empty() const { return zone == 0 || nameLength == 0; }
};

RawEntry ReadEntry(const uint8_t* p) {
  RawEntry entry;
  entry.zone = ApaGet32(p);
  entry.sub = p[4];
  entry.nameLength = p[5];
  entry.length = ApaGet16(p + 6) & kLengthMask;
  entry.type = ApaGet16(p + 6) & kPfsModeType;
  return entry;
}

// Whether the entry at `offset` of a chunk keeps to the layout: a length that is a
// multiple of 4, holds its name and ends inside the chunk.
bool EntrySound(const RawEntry& entry, uint32_t offset) {
  // The minimum of 8 covers the header and also makes the scans advance, since a length of 0 would
  // hold them at one offset. In a chunk of 512 bytes, a 12-byte entry at 504 would end at 516 and
  // is refused.
  if (entry.length % 4 != 0 || entry.length < 8 || offset + entry.length > kPfsChunkSize) return false;
  return entry.nameLength == 0 || entry.length >= PfsEntryMinLength(entry.nameLength);
}

// Writes the header and the name only and leaves the bytes behind them as they were. The caller
// makes sure that `length` holds the name.
void WriteEntry(uint8_t* p, uint32_t zone, uint16_t sub, const std::string& name, uint16_t length, uint16_t type) {
  ApaPut32(p, zone);
  p[4] = static_cast<uint8_t>(sub);
  p[5] = static_cast<uint8_t>(name.size());
  ApaPut16(p + 6, static_cast<uint16_t>((length & kLengthMask) | type));
  std::memcpy(p + 8, name.data(), name.size());
}

// The cached block that holds chunk `index` and the chunk's place in it.
uint8_t* ChunkOf(PfsVolume& volume, const PfsNode& dir, uint64_t index, PfsBlock** block, int* error) {
  uint32_t part = 0, sector = 0, run = 0;
  *error = PfsMapOffset(volume, dir, index * kPfsChunkSize, &part, &sector, &run);
  if (*error != 0) return nullptr;
  *block = PfsGetBlock(volume, part, sector & ~1u, error);
  // A block holds two chunks and is cached under its even sector. For sector 2051 the block at
  // 2050 is fetched and its second half returned.
  return *block == nullptr ? nullptr : (*block)->bytes + (sector & 1u) * kPfsChunkSize;
}

uint64_t Chunks(const PfsNode& dir) { return dir.size / kPfsChunkSize; }

// Changes the size in the inode block, in `dir` and in the held index together. It allocates no
// zones, so the zones for a larger size must be there already.
int SetDirSize(PfsVolume& volume, PfsNode& dir, uint64_t size) {
  int error = 0;
  PfsBlock* inode = PfsInodeBlock(volume, dir, &error);
  if (inode == nullptr) return error;
  PfsPut64(inode->bytes + kPfsOffSize, size);
  PfsMarkDirty(volume, inode);
  PfsDirIndex* index = PfsHeldFolderIndex(volume, dir);
  dir.size = size;
  if (index != nullptr) {
    index->size = size;
    index->room.resize(size / kPfsChunkSize, 0);  // a new chunk's room is set once it is written
  }
  return 0;
}

// Where a named entry sits: its chunk, offset, and the offset of the entry before it
// (-1 when it opens the chunk).
struct Place {
  uint64_t chunk = 0;
  uint32_t offset = 0;
  int previous = -1;
};

// Looks the name up in the folder's index; 1 found, 0 not there, -1 when the index
// cannot answer (the folder is scanned instead), or a negative code.
int FindIndexed(PfsVolume& volume, const PfsNode& dir, const std::string& name, Place* place, PfsDirEntry* found) {
  int error = 0;
  PfsDirIndex* index = PfsFolderIndex(volume, dir, &error);
  // No index and no error means that the folder has to be scanned.
  if (index == nullptr) return error != 0 ? error : -1;
  const auto it = index->names.find(name);
  if (it == index->names.end()) return 0;
  PfsBlock* block = nullptr;
  const uint8_t* chunk = ChunkOf(volume, dir, it->second.chunk, &block, &error);
  if (chunk == nullptr) return error;
  const RawEntry entry = ReadEntry(chunk + it->second.offset);
  // The index is only a hint to the place: the chunk must still hold this name there.
  if (entry.Empty() || entry.nameLength != name.size() ||
      std::memcmp(chunk + it->second.offset + 8, name.data(), name.size()) != 0) {
    index->usable = false;  // out of step with the chunk: never trusted again
    return -1;
  }
  *place = {it->second.chunk, it->second.offset, it->second.previous};
  if (found != nullptr) *found = {entry.zone, entry.sub, entry.type, name};
  return 1;
}

// Gives 0 when found, -IO_ENOENT when not, or another negative code. The index's 0 is final and
// spares the scan; only its -1 leads to the loop below.
int Find(PfsVolume& volume, const PfsNode& dir, const std::string& name, Place* place, PfsDirEntry* found) {
  const int indexed = FindIndexed(volume, dir, name, place, found);
  if (indexed == 1) return 0;
  if (indexed == 0) return -IO_ENOENT;
  if (indexed < -1) return indexed;
  for (uint64_t c = 0; c < Chunks(dir); ++c) {
    PfsBlock* block = nullptr;
    int error = 0;
    const uint8_t* chunk = ChunkOf(volume, dir, c, &block, &error);
    if (chunk == nullptr) return error;
    int previous = -1;
    for (uint32_t offset = 0; offset < kPfsChunkSize;) {
      const RawEntry entry = ReadEntry(chunk + offset);
      // The chain cannot be followed past a broken entry, so the rest of this chunk is skipped and
      // the next chunk is tried.
      if (!EntrySound(entry, offset)) break;
      if (!entry.Empty() && entry.nameLength == name.size() &&
          std::memcmp(chunk + offset + 8, name.data(), name.size()) == 0) {
        *place = {c, offset, previous};
        if (found != nullptr) *found = {entry.zone, entry.sub, entry.type, name};
        return 0;
      }
      // Empty entries count as well, because removal merges into whatever entry lies in front.
      previous = static_cast<int>(offset);
      offset += entry.length;
    }
  }
  return -IO_ENOENT;
}

}  // namespace

void PfsInitDirChunk(uint8_t* chunk, const PfsExtent& self, const PfsExtent& parent) {
  std::memset(chunk, 0, kPfsChunkSize);
  WriteEntry(chunk, self.zone, self.sub, ".", 12, kPfsModeDir);
  // ".." takes the rest of the chunk, 500 of 512 bytes, so the lengths cover it completely and
  // later additions split off its slack.
  WriteEntry(chunk + 12, parent.zone, parent.sub, "..", kPfsChunkSize - 12, kPfsModeDir);
}

// Returns 1 with an entry, 0 at the end, or a negative code. `position` is a byte offset into the
// folder: start it at 0 and pass it back unchanged, as it must fall on the start of an entry.
int PfsDirNext(PfsVolume& volume, const PfsNode& dir, uint64_t* position, PfsDirEntry* out) {
  while (*position < dir.size) {
    const uint64_t c = *position / kPfsChunkSize;
    uint32_t offset = static_cast<uint32_t>(*position % kPfsChunkSize);
    PfsBlock* block = nullptr;
    int error = 0;
    const uint8_t* chunk = ChunkOf(volume, dir, c, &block, &error);
    if (chunk == nullptr) return error;
    const RawEntry entry = ReadEntry(chunk + offset);
    // Damage costs the rest of one chunk, not the listing: the position jumps to the next chunk.
    if (!EntrySound(entry, offset)) {
      *position = (c + 1) * kPfsChunkSize;
      continue;
    }
    *position += entry.length;
    if (entry.Empty()) continue;
    out->zone = entry.zone;
    out->sub = entry.sub;
    out->type = entry.type;
    out->name.assign(reinterpret_cast<const char*>(chunk + offset + 8), entry.nameLength);
    return 1;
  }
  return 0;
}

// Unlike PfsDirNext, this hands out empty entries too, with their offsets, so that a checker sees
// the real layout.
int PfsDirChunkEntries(PfsVolume& volume, const PfsNode& dir, uint64_t index, std::vector<PfsRawEntry>* entries,
                       bool* sound) {
  entries->clear();
  *sound = true;
  PfsBlock* block = nullptr;
  int error = 0;
  const uint8_t* chunk = ChunkOf(volume, dir, index, &block, &error);
  if (chunk == nullptr) return error;
  for (uint32_t offset = 0; offset < kPfsChunkSize;) {
    const RawEntry entry = ReadEntry(chunk + offset);
    if (!EntrySound(entry, offset)) {
      *sound = false;
      // Still a success: the entries in front of the broken one are kept, and `sound` tells that
      // the list is cut short.
      return 0;
    }
    PfsRawEntry raw;
    raw.offset = offset;
    raw.zone = entry.zone;
    raw.sub = entry.sub;
    raw.nameLength = entry.nameLength;
    raw.length = entry.length;
    raw.type = entry.type;
    raw.name.assign(reinterpret_cast<const char*>(chunk + offset + 8), entry.nameLength);
    entries->push_back(raw);
    offset += entry.length;
  }
  return 0;
}

int PfsDirLookup(PfsVolume& volume, const PfsNode& dir, const std::string& name, PfsDirEntry* entry) {
  Place place;
  return Find(volume, dir, name, &place, entry);
}

namespace {

// Puts the entry into the first entry of chunk `c` with room for it: a free entry of
// that length whole, or the slack of a used one split off. 1 when it went in, 0 when
// the chunk has no room, or a negative code.
int AddInChunk(PfsVolume& volume, const PfsNode& dir, uint64_t c, const std::string& name, const PfsExtent& target,
               uint16_t type) {
  const uint32_t needed = PfsEntryMinLength(static_cast<uint32_t>(name.size()));
  PfsBlock* block = nullptr;
  int error = 0;
  uint8_t* chunk = ChunkOf(volume, dir, c, &block, &error);
  if (chunk == nullptr) return error;
  for (uint32_t offset = 0; offset < kPfsChunkSize;) {
    const RawEntry entry = ReadEntry(chunk + offset);
    if (!EntrySound(entry, offset)) break;
    if (entry.Empty() && entry.length >= needed) {
      // The new entry keeps the full length of the free one, so the next entry is still found
      // where it was.
      WriteEntry(chunk + offset, target.zone, target.sub, name, entry.length, type);
      PfsMarkDirty(volume, block);
      return 1;
    }
    const uint32_t own = PfsEntryMinLength(entry.nameLength);
    // EntrySound has made sure that a used entry is at least `own` long, so the subtraction cannot
    // wrap.
    if (!entry.Empty() && entry.length - own >= needed) {
      // The name goes through a temporary string because WriteEntry copies it back to the same
      // place. Adding a 4-letter name behind a ".." of 500 bytes at offset 12 cuts ".." to 12 and
      // puts the new entry at 24 with the other 488.
      WriteEntry(chunk + offset, entry.zone, entry.sub,
                 std::string(reinterpret_cast<const char*>(chunk + offset + 8), entry.nameLength),
                 static_cast<uint16_t>(own), entry.type);
      WriteEntry(chunk + offset + own, target.zone, target.sub, name, static_cast<uint16_t>(entry.length - own), type);
      PfsMarkDirty(volume, block);
      return 1;
    }
    offset += entry.length;
  }
  return 0;
}

// The chunk the entry goes into (the first with room, as a scan of every chunk would
// find), or -1 for a new chunk at the end.
int64_t ChunkForAdd(PfsVolume& volume, PfsNode& dir, const std::string& name, const PfsExtent& target, uint16_t type,
                    int* error) {
  *error = 0;
  if (PfsDirIndex* index = PfsFolderIndex(volume, dir, error)) {
    const int64_t c = PfsChunkWithRoom(*index, PfsEntryMinLength(static_cast<uint32_t>(name.size())));
    // The index knows of no chunk with room, so the scan is skipped and the caller appends a
    // chunk.
    if (c < 0) return -1;
    const int added = AddInChunk(volume, dir, static_cast<uint64_t>(c), name, target, type);
    if (added == 1) return c;
    if (added < 0) {
      *error = added;
      return -1;
    }
    index->usable = false;  // the chunk had no room after all: scan instead
  }
  if (*error != 0) return -1;
  for (uint64_t c = 0; c < Chunks(dir); ++c) {
    const int added = AddInChunk(volume, dir, c, name, target, type);
    if (added < 0) *error = added;
    // 0 means no room in this chunk, and the search goes on; anything else ends it.
    if (added != 0) return added < 0 ? -1 : static_cast<int64_t>(c);
  }
  return -1;
}

// Brings the folder's index up to date with a chunk just changed.
int Reindex(PfsVolume& volume, const PfsNode& dir, uint64_t chunk) {
  // Without a held index there is nothing to refresh, and none is built for it.
  PfsDirIndex* index = PfsHeldFolderIndex(volume, dir);
  return index == nullptr ? 0 : PfsIndexChunk(volume, dir, *index, chunk);
}

}  // namespace

// Does not look whether the name is there already; a caller that needs unique names must look it
// up first.
int PfsDirAdd(PfsVolume& volume, PfsNode& dir, const std::string& name, const PfsExtent& target, uint16_t type) {
  if (name.empty() || name.size() > kPfsMaxName) return -IO_EINVAL;
  int rc = 0;
  const int64_t into = ChunkForAdd(volume, dir, name, target, type, &rc);
  // Tested before `into`, because -1 stands both for a failure and for a chunk to be appended.
  if (rc != 0) return rc;
  if (into >= 0) return Reindex(volume, dir, static_cast<uint64_t>(into));
  // A new chunk at the end.
  const uint64_t size = dir.size + kPfsChunkSize;
  // The zones come first and the size second, so that the size never takes in a chunk without a
  // place on disk.
  rc = PfsGrowNode(volume, dir, size);
  if (rc != 0) return rc;
  rc = SetDirSize(volume, dir, size);
  if (rc != 0) return rc;
  PfsBlock* block = nullptr;
  uint8_t* chunk = ChunkOf(volume, dir, Chunks(dir) - 1, &block, &rc);
  if (chunk == nullptr) return rc;
  // The zone may hold old data. After clearing, the one entry spans the whole chunk, which keeps
  // the chain of lengths complete.
  std::memset(chunk, 0, kPfsChunkSize);
  WriteEntry(chunk, target.zone, target.sub, name, kPfsChunkSize, type);
  PfsMarkDirty(volume, block);
  return Reindex(volume, dir, Chunks(dir) - 1);
}

// Gives the entry's space to the one in front of it, or blanks the entry when it opens the chunk.
int PfsDirRemove(PfsVolume& volume, PfsNode& dir, const std::string& name) {
  Place place;
  int rc = Find(volume, dir, name, &place, nullptr);
  if (rc != 0) return rc;
  PfsBlock* block = nullptr;
  uint8_t* chunk = ChunkOf(volume, dir, place.chunk, &block, &rc);
  if (chunk == nullptr) return rc;
  const RawEntry entry = ReadEntry(chunk + place.offset);
  if (place.previous >= 0) {
    uint8_t* previous = chunk + place.previous;
    const RawEntry before = ReadEntry(previous);
    // The removed bytes stay but are stepped over: an entry of 12 bytes followed by a removed one
    // of 488 becomes 500 long. Both lie in one chunk, so the sum fits the length bits.
    ApaPut16(previous + 6, static_cast<uint16_t>(((before.length + entry.length) & kLengthMask) | before.type));
  } else {
    // Nothing lies in front to take the space. Zone and name length become 0, which makes the
    // entry empty, while its length stays so that the rest of the chunk can be reached.
    ApaPut32(chunk + place.offset, 0);
    chunk[place.offset + 5] = 0;
  }
  PfsMarkDirty(volume, block);
  if (PfsDirIndex* index = PfsHeldFolderIndex(volume, dir)) {
    index->names.erase(name);
    // Needed even though the name is gone: the entry behind the removed one now has a different
    // entry before it, and the index records that offset.
    if ((rc = PfsIndexChunk(volume, dir, *index, place.chunk)) != 0) return rc;
  }
  // A blanked entry alone in the last chunk takes that chunk away (the zone stays).
  if (place.previous < 0 && entry.length == kPfsChunkSize && place.chunk > 0 && place.chunk + 1 == Chunks(dir))
    return SetDirSize(volume, dir, dir.size - kPfsChunkSize);
  return 0;
}

// Relies on ".." being at offset 12 of the first chunk, where PfsInitDirChunk puts it. Only zone
// and part change; length, type and name stay.
int PfsDirSetParent(PfsVolume& volume, const PfsNode& dir, const PfsExtent& parent) {
  PfsBlock* block = nullptr;
  int rc = 0;
  uint8_t* chunk = ChunkOf(volume, dir, 0, &block, &rc);
  if (chunk == nullptr) return rc;
  ApaPut32(chunk + 12, parent.zone);
  chunk[12 + 4] = static_cast<uint8_t>(parent.sub);
  PfsMarkDirty(volume, block);
  return 0;
}

// Returns 1 for empty, 0 for not empty, or a negative code, so the result must not be used as a
// plain truth value.
int PfsDirIsEmpty(PfsVolume& volume, const PfsNode& dir) {
  uint64_t position = 0;
  PfsDirEntry entry;
  for (;;) {
    const int rc = PfsDirNext(volume, dir, &position, &entry);
    if (rc <= 0) return rc == 0 ? 1 : rc;
    if (entry.name != "." && entry.name != "..") return 0;
  }
}

namespace {

std::vector<std::string> Components(const std::string& path) {
  std::vector<std::string> parts;
  size_t at = 0;
  while (at <= path.size()) {
    size_t end = path.find('/', at);
    if (end == std::string::npos) end = path.size();
    // Empty pieces are dropped, so "//a/b/" gives "a" and "b". "." and ".." get no special
    // treatment: they are looked up like other names, as folders hold real entries for them.
    if (end > at) parts.push_back(path.substr(at, end - at));
    at = end + 1;
  }
  return parts;
}

int Step(PfsVolume& volume, PfsNode* node, const std::string& name) {
  if (!PfsIsDir(*node)) return -IO_ENOTDIR;
  if (name.size() > kPfsMaxName) return -IO_ENAMETOOLONG;
  PfsDirEntry entry;
  int rc = PfsDirLookup(volume, *node, name, &entry);
  if (rc != 0) return rc;
  // Loaded into a separate node, so `node` still holds the folder when the load fails.
  PfsNode next;
  rc = PfsLoadNode(volume, entry.zone, entry.sub, &next);
  if (rc != 0) return rc;
  *node = std::move(next);
  return 0;
}

}  // namespace

// The last component is returned in `leaf` without being looked up, so it need not exist. An empty
// `leaf` means that the path names the root, which is then in `parent`.
int PfsResolveParent(PfsVolume& volume, const std::string& path, PfsNode* parent, std::string* leaf) {
  const std::vector<std::string> parts = Components(path);
  int rc = PfsLoadNode(volume, volume.super.root.zone, volume.super.root.sub, parent);
  if (rc != 0) return rc;
  leaf->clear();
  if (parts.empty()) return 0;
  for (size_t i = 0; i + 1 < parts.size(); ++i)
    if ((rc = Step(volume, parent, parts[i])) != 0) return rc;
  // Step tests the folder it starts from, not the object it arrives at, so the last one reached is
  // tested here.
  if (!PfsIsDir(*parent)) return -IO_ENOTDIR;
  if (parts.back().size() > kPfsMaxName) return -IO_ENAMETOOLONG;
  *leaf = parts.back();
  return 0;
}

int PfsResolve(PfsVolume& volume, const std::string& path, PfsNode* node) {
  std::string leaf;
  int rc = PfsResolveParent(volume, path, node, &leaf);
  // With an empty leaf, `node` already holds the root and there is no step left to take.
  if (rc != 0 || leaf.empty()) return rc;
  return Step(volume, node, leaf);
}
