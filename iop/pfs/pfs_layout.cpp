/*
 * Converts the on-disk records between bytes and structs, computes the checksums stored in them,
 * and works out where the bitmap, log and root go for a given partition size. The functions keep
 * no state and do no I/O; the caller's buffer must reach as far as the offsets used.
 * BitmapGeometry does the sizing that main and sub-partitions share, and the two geometry
 * functions place the rest behind its bitmap zones.
 */
#include "iop/pfs/pfs_layout.h"

#include <cstring>

#include "iop/apadisk/apa_header.h"

PfsExtent PfsGetExtent(const uint8_t* p) {
  PfsExtent extent;
  extent.zone = ApaGet32(p);
  extent.sub = ApaGet16(p + 4);
  extent.count = ApaGet16(p + 6);
  return extent;
}

void PfsPutExtent(uint8_t* p, const PfsExtent& extent) {
  ApaPut32(p, extent.zone);
  ApaPut16(p + 4, extent.sub);
  ApaPut16(p + 6, extent.count);
}

uint64_t PfsGet64(const uint8_t* p) {
  // The high word is widened before the shift, because shifting a 32-bit value by 32 is undefined.
  return static_cast<uint64_t>(ApaGet32(p)) | (static_cast<uint64_t>(ApaGet32(p + 4)) << 32);
}

void PfsPut64(uint8_t* p, uint64_t value) {
  ApaPut32(p, static_cast<uint32_t>(value));
  ApaPut32(p + 4, static_cast<uint32_t>(value >> 32));
}

// Descriptors use the same sum as the partition header.
uint32_t PfsDescriptorChecksum(const uint8_t* block) { return ApaChecksum(block); }

// Must run after the last change to the block. The sum leaves out word 0, so storing it there does
// not alter it.
void PfsSealDescriptor(uint8_t* block) { ApaPut32(block, PfsDescriptorChecksum(block)); }

bool PfsDescriptorValid(const uint8_t* block, uint32_t magic) {
  return ApaGet32(block + 4) == magic && ApaGet32(block) == PfsDescriptorChecksum(block);
}

uint16_t PfsLogChecksum(const uint8_t* header) {
  uint32_t sum = 0;
  // Starts past word 1, which holds the count and this checksum itself. An empty header sums to 0,
  // so its zeroed checksum field matches.
  for (uint32_t offset = 8; offset < kPfsBlockSize; offset += 4) sum += ApaGet32(header + offset);
  return static_cast<uint16_t>(sum);
}

void PfsSuperblockFromBytes(const uint8_t* sector, PfsSuperblock* super) {
  super->magic = ApaGet32(sector);
  super->version = ApaGet32(sector + 0x04);
  super->writerVersion = ApaGet32(sector + 0x08);
  super->status = ApaGet32(sector + 0x0C);
  super->zoneSize = ApaGet32(sector + 0x10);
  super->numSubs = ApaGet32(sector + 0x14);
  super->log = PfsGetExtent(sector + 0x18);
  super->root = PfsGetExtent(sector + 0x20);
}

void PfsSuperblockToBytes(const PfsSuperblock& super, uint8_t* sector) {
  std::memset(sector, 0, kPfsSectorSize);
  ApaPut32(sector, super.magic);
  ApaPut32(sector + 0x04, super.version);
  ApaPut32(sector + 0x08, super.writerVersion);
  ApaPut32(sector + 0x0C, super.status);
  ApaPut32(sector + 0x10, super.zoneSize);
  ApaPut32(sector + 0x14, super.numSubs);
  PfsPutExtent(sector + 0x18, super.log);
  PfsPutExtent(sector + 0x20, super.root);
}

bool PfsZoneSizeValid(uint32_t zoneSize) {
  // The lower bound also rejects 0, which would pass the power-of-two test. 6144 fails because
  // 6144 & 6143 is 4096.
  return zoneSize >= kPfsMinZoneSize && zoneSize <= kPfsMaxZoneSize && (zoneSize & (zoneSize - 1)) == 0;
}

namespace {

// The bitmap size as the platform's mkfs computes it, kept so that volumes match it
// byte for byte: the remainders are added where a ceiling would add one, so an 8 MB
// partition gets 128 bitmap sectors where one would do.
PfsGeometry BitmapGeometry(uint32_t sectors, uint32_t zoneSize, uint32_t bitmapSector) {
  const uint32_t spz = zoneSize / kPfsSectorSize;
  PfsGeometry geometry;
  geometry.zones = sectors / spz;
  const uint32_t bytes = geometry.zones / 8 + geometry.zones % 8;
  geometry.bitmapSector = bitmapSector;
  geometry.bitmapSectors = bytes / kPfsSectorSize + bytes % kPfsSectorSize;
  // Every chunk the driver reads must lie inside the bitmap zones.
  const uint32_t chunkSectors = (geometry.zones + kPfsZonesPerChunk - 1) / kPfsZonesPerChunk * kPfsBlockSectors;
  // The size rule can fall short of whole chunks: 4096 zones give 512 bytes and so 1 sector, while
  // a chunk takes 2.
  const uint32_t needed = geometry.bitmapSectors > chunkSectors ? geometry.bitmapSectors : chunkSectors;
  geometry.bitmapZones = (needed + spz - 1) / spz;
  return geometry;
}

}  // namespace

PfsGeometry PfsMainGeometry(uint32_t sectors, uint32_t zoneSize) {
  const uint32_t spz = zoneSize / kPfsSectorSize;
  PfsGeometry geometry = BitmapGeometry(sectors, zoneSize, kPfsSuperSector + spz);
  // With 8 KiB zones the superblock is in zone 512 and the bitmap starts at 513, so one bitmap
  // zone puts the log at 514.
  geometry.logZone = kPfsSuperSector / spz + 1 + geometry.bitmapZones;
  geometry.logZones = kPfsLogBytes / zoneSize > 0 ? kPfsLogBytes / zoneSize : 1;
  geometry.rootZone = geometry.logZone + geometry.logZones;
  // The root takes two zones, its inode and its entry chunk.
  geometry.firstFree = geometry.rootZone + 2;
  return geometry;
}

PfsGeometry PfsSubGeometry(uint32_t sectors, uint32_t zoneSize) {
  const uint32_t spz = zoneSize / kPfsSectorSize;
  PfsGeometry geometry = BitmapGeometry(sectors, zoneSize, spz);
  // The extra one is zone 0, which lies in front of the bitmap.
  geometry.firstFree = geometry.bitmapZones + 1;
  return geometry;
}
