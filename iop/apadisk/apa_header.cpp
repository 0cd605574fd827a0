/*
 * Converts partition headers between their 1024 little-endian bytes on disk and the ApaHeader
 * record, and judges whether bytes read from a sector are a valid header. Decoding keeps a raw
 * copy of the bytes, and encoding lays the fields over that copy. The checksum is not kept up to
 * date by edits: after changing a record, ApaSetChecksum must run before the bytes are written.
 * Helpers for ids, time stamps and partition sizes complete the format's rules.
 */
#include "iop/apadisk/apa_header.h"

#include <cstring>

#include "iop/platform/cdvdman.h"

namespace {

// Field offsets of the header.
constexpr unsigned kOffChecksum = 0x000;
constexpr unsigned kOffMagic = 0x004;
constexpr unsigned kOffNext = 0x008;
constexpr unsigned kOffPrev = 0x00C;
constexpr unsigned kOffId = 0x010;
constexpr unsigned kOffPassword1 = 0x030;
constexpr unsigned kOffPassword2 = 0x038;
constexpr unsigned kOffStart = 0x040;
constexpr unsigned kOffLength = 0x044;
constexpr unsigned kOffType = 0x048;
constexpr unsigned kOffFlags = 0x04A;
constexpr unsigned kOffNsub = 0x04C;
constexpr unsigned kOffCreated = 0x050;
constexpr unsigned kOffMain = 0x058;
constexpr unsigned kOffNumber = 0x05C;
constexpr unsigned kOffVersion = 0x060;
constexpr unsigned kOffIdentification = 0x100;
constexpr unsigned kOffFormatVersion = 0x120;
constexpr unsigned kOffFormatTime = 0x128;
constexpr unsigned kOffSystemStart = 0x130;
constexpr unsigned kOffSystemSize = 0x134;
// 64 entries of 8 bytes fill 0x200 to 0x3FF, exactly the header's second sector.
constexpr unsigned kOffSubs = 0x200;

// The identification text is kept XOR-ed with 0x78 and restored once, when first needed.
constexpr char kIdentificationPlain[] = "Sony Computer Entertainment Inc.";
static_assert(sizeof kIdentificationPlain - 1 == 32);
struct MaskedText {
  uint8_t bytes[32];
};
// Evaluated at compile time. Applying the same XOR again restores each byte: 'S' is 0x53, kept as
// 0x2B, and 0x2B ^ 0x78 is 0x53.
constexpr MaskedText Mask() {
  MaskedText masked{};
  for (int i = 0; i < 32; ++i) masked.bytes[i] = static_cast<uint8_t>(kIdentificationPlain[i] ^ 0x78);
  return masked;
}
constexpr MaskedText kIdentificationMasked = Mask();

// Each half of the byte is one decimal digit: 0x59 gives 5 * 10 + 9 = 59.
int FromBcd(uint8_t value) { return (value >> 4) * 10 + (value & 0x0F); }

// The order matters: the name at index k stands for kApaMinPartitionSize << k. "1G" at index 3 is
// 0x40000 << 3 = 0x200000 sectors.
const char* const kSizeNames[] = {"128M", "256M", "512M", "1G", "2G", "4G", "8G", "16G", "32G"};

}  // namespace

// Assembled byte by byte, so neither the alignment of `p` nor the processor's byte order matters.
// The bytes 41 50 41 00 give 0x00415041, the header magic.
uint32_t ApaGet32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
         (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}
uint16_t ApaGet16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
void ApaPut32(uint8_t* p, uint32_t value) {
  p[0] = static_cast<uint8_t>(value);
  p[1] = static_cast<uint8_t>(value >> 8);
  p[2] = static_cast<uint8_t>(value >> 16);
  p[3] = static_cast<uint8_t>(value >> 24);
}
void ApaPut16(uint8_t* p, uint16_t value) {
  p[0] = static_cast<uint8_t>(value);
  p[1] = static_cast<uint8_t>(value >> 8);
}

void ApaHeaderFromBytes(const uint8_t* b, ApaHeader& h) {
  std::memcpy(h.raw, b, kApaHeaderSize);
  h.checksum = ApaGet32(b + kOffChecksum);
  h.magic = ApaGet32(b + kOffMagic);
  h.next = ApaGet32(b + kOffNext);
  h.prev = ApaGet32(b + kOffPrev);
  std::memcpy(h.id, b + kOffId, kApaIdSize);
  std::memcpy(h.password1, b + kOffPassword1, 8);
  std::memcpy(h.password2, b + kOffPassword2, 8);
  h.start = ApaGet32(b + kOffStart);
  h.length = ApaGet32(b + kOffLength);
  h.type = ApaGet16(b + kOffType);
  h.flags = ApaGet16(b + kOffFlags);
  h.nsub = ApaGet32(b + kOffNsub);
  std::memcpy(h.created, b + kOffCreated, 8);
  h.main = ApaGet32(b + kOffMain);
  h.number = ApaGet32(b + kOffNumber);
  h.version = ApaGet32(b + kOffVersion);
  std::memcpy(h.identification, b + kOffIdentification, 32);
  h.formatVersion = ApaGet32(b + kOffFormatVersion);
  std::memcpy(h.formatTime, b + kOffFormatTime, 8);
  h.systemStart = ApaGet32(b + kOffSystemStart);
  h.systemSize = ApaGet32(b + kOffSystemSize);
  for (int i = 0; i < kApaMaxSubs; ++i) {
    h.subs[i].start = ApaGet32(b + kOffSubs + 8 * i);
    h.subs[i].length = ApaGet32(b + kOffSubs + 8 * i + 4);
  }
}

void ApaHeaderToBytes(const ApaHeader& h, uint8_t* b) {
  // The raw bytes must go first, as the fields are then written over them; in the reverse order
  // old values would replace every edit.
  std::memcpy(b, h.raw, kApaHeaderSize);
  ApaPut32(b + kOffChecksum, h.checksum);
  ApaPut32(b + kOffMagic, h.magic);
  ApaPut32(b + kOffNext, h.next);
  ApaPut32(b + kOffPrev, h.prev);
  std::memcpy(b + kOffId, h.id, kApaIdSize);
  std::memcpy(b + kOffPassword1, h.password1, 8);
  std::memcpy(b + kOffPassword2, h.password2, 8);
  ApaPut32(b + kOffStart, h.start);
  ApaPut32(b + kOffLength, h.length);
  ApaPut16(b + kOffType, h.type);
  ApaPut16(b + kOffFlags, h.flags);
  ApaPut32(b + kOffNsub, h.nsub);
  std::memcpy(b + kOffCreated, h.created, 8);
  ApaPut32(b + kOffMain, h.main);
  ApaPut32(b + kOffNumber, h.number);
  ApaPut32(b + kOffVersion, h.version);
  std::memcpy(b + kOffIdentification, h.identification, 32);
  ApaPut32(b + kOffFormatVersion, h.formatVersion);
  std::memcpy(b + kOffFormatTime, h.formatTime, 8);
  ApaPut32(b + kOffSystemStart, h.systemStart);
  ApaPut32(b + kOffSystemSize, h.systemSize);
  for (int i = 0; i < kApaMaxSubs; ++i) {
    ApaPut32(b + kOffSubs + 8 * i, h.subs[i].start);
    ApaPut32(b + kOffSubs + 8 * i + 4, h.subs[i].length);
  }
}

uint32_t ApaChecksum(const uint8_t* bytes) {
  uint32_t sum = 0;
  // Starts at 4 to leave out the checksum field itself. The sum wraps modulo 2^32.
  for (unsigned offset = 4; offset < kApaHeaderSize; offset += 4) sum += ApaGet32(bytes + offset);
  return sum;
}

void ApaSetChecksum(ApaHeader& header) {
  uint8_t bytes[kApaHeaderSize];
  // The old checksum is encoded as well, but it lies outside the summed range and cannot affect
  // the result.
  ApaHeaderToBytes(header, bytes);
  header.checksum = ApaChecksum(bytes);
}

ApaHeaderCheck ApaCheckHeaderBytes(const uint8_t* bytes, uint32_t sector) {
  // The magic is tested first because the checksum cannot reject a blank header: 1024 zero bytes
  // sum to 0, which equals their stored checksum.
  if (ApaGet32(bytes + kOffMagic) != kApaMagic) return ApaHeaderCheck::BadMagic;
  if (ApaGet32(bytes + kOffChecksum) != ApaChecksum(bytes)) return ApaHeaderCheck::BadChecksum;
  // A header belongs at its own start; one found elsewhere is not part of this chain.
  if (ApaGet32(bytes + kOffStart) != sector) return ApaHeaderCheck::WrongStart;
  // Only header 0 carries the identification text, so other sectors are not tested for it.
  if (sector == 0 && std::memcmp(bytes + kOffIdentification, ApaIdentification(), 32) != 0)
    return ApaHeaderCheck::BadIdentification;
  return ApaHeaderCheck::Valid;
}

// Leaves the checksum at 0, along with the links, length and id; the caller fills these in.
void ApaClearHeader(ApaHeader& header, uint32_t start) {
  header = ApaHeader{};
  header.magic = kApaMagic;
  header.start = start;
}

namespace {
// Copies at most 32 characters of a text into a NUL-padded 32-byte field.
void PadId(char* field, const char* id) {
  std::memset(field, 0, kApaIdSize);
  // An id of exactly 32 characters fills the field with no NUL, which is why ApaGetId adds its own
  // in a 33rd byte.
  for (int i = 0; i < kApaIdSize && id[i] != '\0'; ++i) field[i] = id[i];
}
}  // namespace

void ApaSetId(ApaHeader& header, const char* id) { PadId(header.id, id); }

void ApaGetId(const ApaHeader& header, char out[kApaIdSize + 1]) {
  std::memcpy(out, header.id, kApaIdSize);
  out[kApaIdSize] = '\0';
}

bool ApaIdEquals(const ApaHeader& header, const char* id) {
  char padded[kApaIdSize];
  PadId(padded, id);
  // All 32 bytes are compared, padding included, so "A" does not match "AB". A text longer than 32
  // characters is compared by its first 32.
  return std::memcmp(header.id, padded, kApaIdSize) == 0;
}

const uint8_t* ApaIdentification() {
  static uint8_t restored[32];
  // The initializer of a static local runs once, on the first call. The returned pointer stays
  // valid for the whole program.
  static const bool done = [] {
    for (int i = 0; i < 32; ++i) restored[i] = kIdentificationMasked.bytes[i] ^ 0x78;
    return true;
  }();
  (void)done;
  return restored;
}

void ApaCurrentTime(uint8_t stamp[8]) {
  sceCdCLOCK clock{};
  // These fixed values are used whole when the clock cannot be read, so a stamp is always filled
  // in.
  int second = 13, minute = 14, hour = 10, day = 13, month = 1, year = 2003;
  if (sceCdReadClock(&clock) != 0) {
    second = FromBcd(clock.second);
    minute = FromBcd(clock.minute);
    hour = FromBcd(clock.hour);
    day = FromBcd(clock.day);
    month = FromBcd(clock.month);
    // The clock gives two BCD digits of the year: 0x10 becomes 2010, stored below as the bytes DA
    // 07.
    year = 2000 + FromBcd(clock.year);
  }
  stamp[0] = 0;
  stamp[1] = static_cast<uint8_t>(second);
  stamp[2] = static_cast<uint8_t>(minute);
  stamp[3] = static_cast<uint8_t>(hour);
  stamp[4] = static_cast<uint8_t>(day);
  stamp[5] = static_cast<uint8_t>(month);
  ApaPut16(stamp + 6, static_cast<uint16_t>(year));
}

// Subtracting 1 flips the lowest set bit and those below it, so the AND is 0 only if no higher bit
// was set. Zero would pass that test and is excluded first.
bool ApaIsPowerOfTwo(uint64_t value) { return value != 0 && (value & (value - 1)) == 0; }

uint32_t ApaMaxPartitionSize(uint32_t totalSectors) {
  // The limit is a 64th of the disk rounded up to a power of two. For 1953525168 sectors the base
  // is 30523830, giving 33554432 sectors, or 16 GiB. Disks under 64 sectors get 0.
  const uint32_t base = totalSectors / 64;
  if (base == 0) return 0;
  uint64_t size = 1;
  while (size < base) size <<= 1;
  // Below about 34 GB a 64th of the disk would give system partitions smaller than the
  // smallest partition (and than other disk tools accept): 1 GiB is the floor.
  if (size < kApaMaxPartitionFloor) size = kApaMaxPartitionFloor;
  return size > 0x80000000ull ? 0x80000000u : static_cast<uint32_t>(size);
}

uint32_t ApaSizeFromName(const char* name) {
  // Names must match exactly, including case, so "128m" or "3G" gives 0.
  for (unsigned k = 0; k < sizeof kSizeNames / sizeof kSizeNames[0]; ++k)
    if (std::strcmp(name, kSizeNames[k]) == 0) return kApaMinPartitionSize << k;
  return 0;
}

const char* ApaSizeName(uint32_t sectors) {
  // Only the nine exact sizes have a name; a count between two of them gives null, which callers
  // must expect.
  for (unsigned k = 0; k < sizeof kSizeNames / sizeof kSizeNames[0]; ++k)
    if (sectors == kApaMinPartitionSize << k) return kSizeNames[k];
  return nullptr;
}
