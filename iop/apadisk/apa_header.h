// The APA partition header: 1024 bytes at the first sector of every partition, chained
// forwards and backwards, and the constants of the disk layout around it.
#pragma once

#include <cstdint>

constexpr uint32_t kApaSectorSize = 512;
constexpr uint32_t kApaHeaderSize = 1024;  // two sectors
constexpr uint32_t kApaHeaderSectors = 2;
constexpr uint32_t kApaMagic = 0x00415041;  // "APA\0"
constexpr uint32_t kApaMinPartitionSize = 0x40000;  // sectors, 128 MB
constexpr uint32_t kApaMaxPartitionFloor = 0x200000;  // sectors, 1 GiB: the least maximum size
constexpr uint32_t kApaHeaderVersion = 0x201;
constexpr uint32_t kApaFormatVersion = 2;
constexpr int kApaMaxSubs = 64;
constexpr int kApaIdSize = 32;

// Reserved sectors at the start of the disk.
constexpr uint32_t kApaErrorSector = 6;           // sector of a failed header read
constexpr uint32_t kApaErrorPartitionSector = 7;  // start of a partition marked damaged
constexpr uint32_t kApaJournalSector = 8;
constexpr uint32_t kApaJournalEntriesSector = 10;  // entry i at 10 + 2 * i

// Every main partition's area between its header and this sector is its reserved area
// (sectors start + 8 to start + 8191); the file system starts at start + 8192.
constexpr uint32_t kApaReservedStart = 8;
constexpr uint32_t kApaReservedSectors = 8184;
constexpr uint32_t kApaDataStart = 8192;

constexpr uint16_t kApaTypeFree = 0;
constexpr uint16_t kApaTypeMbr = 1;
constexpr uint16_t kApaTypePfs = 0x100;
constexpr uint16_t kApaFlagSub = 0x0001;

struct ApaSubEntry {
  uint32_t start = 0;
  uint32_t length = 0;
};

// The header as a record. `raw` keeps the bytes as read, so that fields other software
// writes in places this driver does not use survive a rewrite.
struct ApaHeader {
  uint32_t checksum = 0;
  uint32_t magic = 0;
  uint32_t next = 0;
  uint32_t prev = 0;
  char id[kApaIdSize] = {};
  uint8_t password1[8] = {};
  uint8_t password2[8] = {};
  uint32_t start = 0;
  uint32_t length = 0;
  uint16_t type = 0;
  uint16_t flags = 0;
  uint32_t nsub = 0;
  uint8_t created[8] = {};
  uint32_t main = 0;
  uint32_t number = 0;
  uint32_t version = 0;
  // "__mbr" header only.
  uint8_t identification[32] = {};
  uint32_t formatVersion = 0;
  uint8_t formatTime[8] = {};
  uint32_t systemStart = 0;
  uint32_t systemSize = 0;
  ApaSubEntry subs[kApaMaxSubs];
  uint8_t raw[kApaHeaderSize] = {};
};

void ApaHeaderFromBytes(const uint8_t* bytes, ApaHeader& header);
// Writes the record over its raw bytes into `bytes` (1024), checksum field as it stands.
void ApaHeaderToBytes(const ApaHeader& header, uint8_t* bytes);
// Sum of the 255 words at 0x004 to 0x3FC.
uint32_t ApaChecksum(const uint8_t* bytes);
// Computes header.checksum from the record's bytes.
void ApaSetChecksum(ApaHeader& header);

// What a read of the header at `sector` says about it.
enum class ApaHeaderCheck { Valid, BadMagic, BadChecksum, WrongStart, BadIdentification };
ApaHeaderCheck ApaCheckHeaderBytes(const uint8_t* bytes, uint32_t sector);

// Clears the header to an empty one at `start` (raw bytes zeroed as well).
void ApaClearHeader(ApaHeader& header, uint32_t start);
void ApaSetId(ApaHeader& header, const char* id);
// The id as a NUL-terminated text (at most 32 characters).
void ApaGetId(const ApaHeader& header, char out[kApaIdSize + 1]);
bool ApaIdEquals(const ApaHeader& header, const char* id);

// The 32-byte identification text of header 0 (no terminating NUL in it).
const uint8_t* ApaIdentification();

// Time stamp: reserved, second, minute, hour, day, month, year (u16 LE).
void ApaCurrentTime(uint8_t stamp[8]);

// Sizes.
bool ApaIsPowerOfTwo(uint64_t value);
uint32_t ApaMaxPartitionSize(uint32_t totalSectors);
// "128M" ... "32G" to sectors; 0 for an unknown name.
uint32_t ApaSizeFromName(const char* name);
// The size name of a sector count, or null when it has none.
const char* ApaSizeName(uint32_t sectors);

// Little-endian field access.
uint32_t ApaGet32(const uint8_t* p);
uint16_t ApaGet16(const uint8_t* p);
void ApaPut32(uint8_t* p, uint32_t value);
void ApaPut16(uint8_t* p, uint16_t value);
