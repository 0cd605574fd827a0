// The zone bitmaps: one per part, one bit per zone (1 = in use), kept in memory and in
// the cached 1 KiB chunks that the journal writes back.
#include <cstring>

#include "iop/pfs/pfs_volume.h"
#include "main/platform/io_common.h"

namespace {

// Chunks lie back to back from bitmapSector, so the sector returned here is also the one under
// which the cache holds the chunk.
uint32_t ChunkSector(const PfsPartState& state, uint32_t chunk) {
  return state.bitmapSector + chunk * kPfsBlockSectors;
}

// Bits run from the low end of each byte: zone 10 is bit 2 of byte 1. The zone is not checked, so
// callers keep it below state.zones.
bool Used(const PfsPartState& state, uint32_t zone) { return (state.bitmap[zone / 8] >> (zone % 8)) & 1; }

// Whether the 64 zones from `zone` (a multiple of 64) are all in use.
bool FullWord(const PfsPartState& state, uint32_t zone) {
  uint64_t word;
  // Copying instead of casting keeps the read legal at whatever alignment the bytes have, and all
  // ones look the same in either byte order.
  std::memcpy(&word, state.bitmap.data() + zone / 8, sizeof word);
  return word == ~0ull;
}

// Extends a free run that starts at `start` up to `limit` zones.
uint32_t RunLength(const PfsPartState& state, uint32_t start, uint32_t limit) {
  uint32_t zone = start;
  while (zone < state.zones && zone - start < limit) {
    // A free byte is taken whole only when its 8 zones fit both the part and the limit. In free
    // space, from 5 with a limit of 20, zones 5 to 7 go singly, then 8 to 23 as two bytes, then 24
    // singly, which makes 20.
    if (zone % 8 == 0 && state.bitmap[zone / 8] == 0 && zone + 8 <= state.zones && zone - start + 8 <= limit) {
      zone += 8;
      continue;
    }
    if (Used(state, zone)) break;
    ++zone;
  }
  return zone - start;
}

}  // namespace

int PfsLoadBitmaps(PfsVolume& volume) {
  volume.part.assign(volume.parts, PfsPartState{});
  // Must follow the assign, which clears the states, and come before the loop, which needs
  // state.zones.
  PfsSetPartLimits(volume);
  for (uint32_t p = 0; p < volume.parts; ++p) {
    PfsPartState& state = volume.part[p];
    state.bitmapSector = p == 0 ? kPfsSuperSector + volume.spz : volume.spz;
    const uint32_t chunks = (state.zones + kPfsZonesPerChunk - 1) / kPfsZonesPerChunk;
    // Whole chunks are held, so there can be bits past the last zone. The count below stops at
    // state.zones and leaves them out.
    state.bitmap.assign(static_cast<size_t>(chunks) * kPfsBlockSize, 0);
    for (uint32_t c = 0; c < chunks; ++c) {
      int error = 0;
      const PfsBlock* block = PfsGetBlock(volume, p, ChunkSector(state, c), &error);
      if (block == nullptr) return error;
      std::copy(block->bytes, block->bytes + kPfsBlockSize, state.bitmap.begin() + c * kPfsBlockSize);
    }
    state.freeZones = 0;
    for (uint32_t zone = 0; zone < state.zones; ++zone)
      if (!Used(state, zone)) ++state.freeZones;
  }
  return 0;
}

bool PfsZoneUsed(const PfsVolume& volume, uint32_t part, uint32_t zone) {
  // Whatever lies outside the volume counts as in use, so it is not mistaken for free space.
  if (part >= volume.part.size() || zone >= volume.part[part].zones) return true;
  return Used(volume.part[part], zone);
}

// Keeps the bit in memory, the cached chunk and freeZones in step. The range check adds in 64 bits
// so that zone plus count cannot wrap.
int PfsMarkZones(PfsVolume& volume, const PfsExtent& extent, bool used) {
  if (extent.sub >= volume.part.size()) return -IO_EIO;
  PfsPartState& state = volume.part[extent.sub];
  if (static_cast<uint64_t>(extent.zone) + extent.count > state.zones) return -IO_EIO;
  uint32_t zone = extent.zone;
  const uint32_t end = extent.zone + extent.count;
  while (zone < end) {
    const uint32_t chunk = zone / kPfsZonesPerChunk;
    int error = 0;
    PfsBlock* block = PfsGetBlock(volume, extent.sub, ChunkSector(state, chunk), &error);
    if (block == nullptr) return error;
    // An extent may cross chunks: with 8192 zones per chunk, zones 8190 to 8193 are marked as two
    // in chunk 0 and two in chunk 1, each through its own block.
    const uint32_t chunkEnd = (chunk + 1) * kPfsZonesPerChunk < end ? (chunk + 1) * kPfsZonesPerChunk : end;
    for (; zone < chunkEnd; ++zone) {
      const uint8_t bit = static_cast<uint8_t>(1u << (zone % 8));
      uint8_t& byte = state.bitmap[zone / 8];
      // A zone already in the wanted state is passed over, otherwise freeZones would be counted
      // twice.
      if (((byte & bit) != 0) == used) continue;
      byte ^= bit;
      block->bytes[(zone % kPfsZonesPerChunk) / 8] = byte;
      if (used)
        --state.freeZones;
      else
        ++state.freeZones;
    }
    PfsMarkDirty(volume, block);
  }
  return 0;
}

uint64_t PfsFreeZones(const PfsVolume& volume) {
  uint64_t free = 0;
  for (const PfsPartState& state : volume.part) free += state.freeZones;
  return free;
}

uint64_t PfsTotalZones(const PfsVolume& volume) {
  uint64_t total = 0;
  for (const PfsPartState& state : volume.part) total += state.zones;
  return total;
}

// Reports the first run of at least `length` zones, but with a count of just `length`; the caller
// extends it. The length must fit the 16-bit count.
bool PfsFindRun(const PfsVolume& volume, uint32_t part, uint32_t from, uint32_t length, PfsExtent* run) {
  if (part >= volume.part.size() || length == 0) return false;
  const PfsPartState& state = volume.part[part];
  uint32_t zone = from;
  while (zone < state.zones) {
    // Full stretches are passed 64 zones at a time: a volume of many small files has
    // long ones in front of every search.
    if (zone % 64 == 0 && zone + 64 <= state.zones && FullWord(state, zone)) {
      zone += 64;
      continue;
    }
    if (zone % 8 == 0 && state.bitmap[zone / 8] == 0xFF) {
      zone += 8;
      continue;
    }
    if (Used(state, zone)) {
      ++zone;
      continue;
    }
    const uint32_t got = RunLength(state, zone, length);
    if (got >= length) {
      *run = {zone, static_cast<uint16_t>(part), static_cast<uint16_t>(length)};
      return true;
    }
    // At least 1, because `zone` itself was free, so the search moves on.
    zone += got;
  }
  return false;
}

uint32_t PfsFreeRunAt(const PfsVolume& volume, uint32_t part, uint32_t zone, uint32_t limit) {
  if (part >= volume.part.size() || zone >= volume.part[part].zones) return 0;
  return RunLength(volume.part[part], zone, limit);
}

// May grant fewer zones than wanted, so callers must read run->count. The wanted part is searched
// from `from` to its end, then the other parts, then the wanted part from zone 0.
int PfsAllocate(PfsVolume& volume, uint32_t part, uint32_t from, uint32_t wanted, PfsExtent* run) {
  if (wanted == 0) return -IO_EINVAL;
  if (wanted > kPfsMaxExtentZones) wanted = kPfsMaxExtentZones;
  if (part >= volume.parts) part = 0;
  struct Pass {
    uint32_t part, from;
  };
  std::vector<Pass> passes{{part, from}};
  for (uint32_t other = 0; other < volume.parts; ++other)
    if (other != part) passes.push_back({other, 0});
  if (from > 0) passes.push_back({part, 0});
  for (const Pass& pass : passes) {
    if (volume.part[pass.part].freeZones == 0) continue;
    // Each pass tries its shorter lengths before the next pass starts, so a small run near `from`
    // wins over a long one elsewhere.
    for (uint32_t length = wanted; length >= 1; length /= 2) {
      PfsExtent found;
      if (!PfsFindRun(volume, pass.part, pass.from, length, &found)) continue;
      // Take as much of the run as the request wants.
      found.count = static_cast<uint16_t>(RunLength(volume.part[pass.part], found.zone, wanted));
      const int rc = PfsMarkZones(volume, found, true);
      if (rc != 0) return rc;
      *run = found;
      return 0;
    }
  }
  return -IO_ENOSPC;
}
