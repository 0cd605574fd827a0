// The partition file system's on-disk layout: units, the superblock, extents, the
// descriptors (inode and continuation), directory entries, the journal header, and the
// mkfs geometry of a (sub-)partition. All integers are little-endian and are read and
// written field by field at their offsets.
#pragma once

#include <cstdint>

constexpr uint32_t kPfsSectorSize = 512;
constexpr uint32_t kPfsBlockSize = 1024;     // metadata block: read, cached and journaled whole
constexpr uint32_t kPfsBlockSectors = 2;
constexpr uint32_t kPfsDefaultZoneSize = 8192;
constexpr uint32_t kPfsMinZoneSize = 2048;
constexpr uint32_t kPfsMaxZoneSize = 131072;
constexpr uint32_t kPfsSuperSector = 0x2000;  // the reserved area before it belongs to APA
constexpr uint32_t kPfsMaxParts = 65;         // the main partition and up to 64 subs
constexpr uint16_t kPfsMaxExtentZones = 65535;
constexpr uint32_t kPfsLogBytes = 0x20000;
constexpr uint32_t kPfsZonesPerChunk = 8192;  // one 1 KiB bitmap chunk

// Superblock.
constexpr uint32_t kPfsMagic = 0x50465300;
constexpr uint32_t kPfsVersion = 3;
constexpr uint32_t kPfsWriterVersion = 0x0202;
constexpr uint32_t kPfsStatusError = 1;  // an I/O or checksum error happened

// Descriptors.
constexpr uint32_t kPfsSegdMagic = 0x53454744;
constexpr uint32_t kPfsSegiMagic = 0x53454749;
constexpr uint32_t kPfsInodeSlots = 114;
constexpr uint32_t kPfsContinuationSlots = 123;
constexpr uint32_t kPfsSlotTable = 0x028;
constexpr uint32_t kPfsOffSelf = 0x008;
constexpr uint32_t kPfsOffNext = 0x010;
constexpr uint32_t kPfsOffLast = 0x018;  // inode: last descriptor; continuation: previous
constexpr uint32_t kPfsOffMode = 0x3B8;
constexpr uint32_t kPfsOffAttr = 0x3BA;
constexpr uint32_t kPfsOffUid = 0x3BC;
constexpr uint32_t kPfsOffGid = 0x3BE;
constexpr uint32_t kPfsOffAtime = 0x3C0;
constexpr uint32_t kPfsOffCtime = 0x3C8;
constexpr uint32_t kPfsOffMtime = 0x3D0;
constexpr uint32_t kPfsOffSize = 0x3D8;
constexpr uint32_t kPfsOffZonesUsed = 0x3E0;
constexpr uint32_t kPfsOffSlotsUsed = 0x3E4;
constexpr uint32_t kPfsOffDescriptors = 0x3E8;
constexpr uint32_t kPfsOffSubCursor = 0x3EC;

constexpr uint16_t kPfsModeDir = 0x1000;
constexpr uint16_t kPfsModeFile = 0x2000;
constexpr uint16_t kPfsModeLink = 0x4000;
constexpr uint16_t kPfsModeType = 0xF000;
constexpr uint16_t kPfsAttrClosed = 0x80;
constexpr uint16_t kPfsAttrDir = 0x20;

// Directories: 512-byte chunks tiled by entries.
constexpr uint32_t kPfsChunkSize = 512;
constexpr uint32_t kPfsMaxName = 255;

// Journal header.
constexpr uint32_t kPfsLogMagic = 0x5046534C;
constexpr uint32_t kPfsLogMaxEntries = 127;

// A run of zones of one (sub-)partition.
struct PfsExtent {
  uint32_t zone = 0;
  uint16_t sub = 0;
  uint16_t count = 0;
  bool operator==(const PfsExtent&) const = default;
};

PfsExtent PfsGetExtent(const uint8_t* p);
void PfsPutExtent(uint8_t* p, const PfsExtent& extent);
uint64_t PfsGet64(const uint8_t* p);
void PfsPut64(uint8_t* p, uint64_t value);

// The checksum of an inode or continuation: the sum of the words 1 to 255.
uint32_t PfsDescriptorChecksum(const uint8_t* block);
void PfsSealDescriptor(uint8_t* block);
// Magic and checksum of a descriptor block.
bool PfsDescriptorValid(const uint8_t* block, uint32_t magic);
// The journal header's checksum: the low 16 bits of the sum of the words 2 to 255.
uint16_t PfsLogChecksum(const uint8_t* header);

// The minimum length of a directory entry with an n-byte name.
inline uint32_t PfsEntryMinLength(uint32_t nameLength) { return (8 + nameLength + 3) & ~3u; }

// The superblock as a record.
struct PfsSuperblock {
  uint32_t magic = 0;
  uint32_t version = 0;
  uint32_t writerVersion = 0;
  uint32_t status = 0;
  uint32_t zoneSize = 0;
  uint32_t numSubs = 0;
  PfsExtent log;
  PfsExtent root;
};
void PfsSuperblockFromBytes(const uint8_t* sector, PfsSuperblock* super);
void PfsSuperblockToBytes(const PfsSuperblock& super, uint8_t* sector);  // fills 512 bytes
bool PfsZoneSizeValid(uint32_t zoneSize);

// Where mkfs puts things in a (sub-)partition of the given sectors.
struct PfsGeometry {
  uint32_t zones = 0;
  uint32_t bitmapSector = 0;   // first bitmap sector, relative to the (sub-)partition
  uint32_t bitmapSectors = 0;  // sectors mkfs writes (the size rule keeps a quirk, see .cpp)
  uint32_t bitmapZones = 0;
  uint32_t firstFree = 0;      // zones 0 .. firstFree - 1 are marked used by mkfs
  // Main partition only.
  uint32_t logZone = 0;
  uint32_t logZones = 0;
  uint32_t rootZone = 0;
};
PfsGeometry PfsMainGeometry(uint32_t sectors, uint32_t zoneSize);
PfsGeometry PfsSubGeometry(uint32_t sectors, uint32_t zoneSize);
