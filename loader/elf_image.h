// The parts of a 32-bit little-endian ELF executable that loading needs: the file header,
// the program-header entries, and the checks that a program's loadable segments can be
// placed into EE memory. Fields are read at their offsets, never through a cast.
#pragma once

#include <cstdint>
#include <vector>

constexpr uint32_t kElfHeaderSize = 52;
constexpr uint32_t kElfProgramHeaderSize = 32;
constexpr uint32_t kElfLoadable = 1;  // p_type of a loadable segment
constexpr uint16_t kElfExecutable = 2;  // e_type of an executable

struct ElfHeader {
  bool magic;  // begins with 0x7F 'E' 'L' 'F'
  uint16_t type;
  uint32_t entry;
  uint32_t phoff;
  uint16_t phentsize;
  uint16_t phnum;
};

struct ElfProgramHeader {
  uint32_t type;
  uint32_t offset;
  uint32_t vaddr;
  uint32_t filesz;
  uint32_t memsz;
};

constexpr uint16_t ReadLe16(const unsigned char* bytes) {
  return static_cast<uint16_t>(bytes[0] | (bytes[1] << 8));
}
constexpr uint32_t ReadLe32(const unsigned char* bytes) {
  return static_cast<uint32_t>(bytes[0]) | (static_cast<uint32_t>(bytes[1]) << 8) |
         (static_cast<uint32_t>(bytes[2]) << 16) | (static_cast<uint32_t>(bytes[3]) << 24);
}
constexpr void WriteLe16(unsigned char* bytes, uint16_t value) {
  bytes[0] = static_cast<unsigned char>(value);
  bytes[1] = static_cast<unsigned char>(value >> 8);
}
constexpr void WriteLe32(unsigned char* bytes, uint32_t value) {
  for (int i = 0; i < 4; ++i) bytes[i] = static_cast<unsigned char>(value >> (8 * i));
}

// From kElfHeaderSize bytes.
ElfHeader ParseElfHeader(const unsigned char* bytes);
// From kElfProgramHeaderSize bytes.
ElfProgramHeader ParseElfProgramHeader(const unsigned char* bytes);

// Why a program cannot be loaded (negative), or 0.
enum ElfCheck {
  kElfOk = 0,
  kElfNotElf = -1,
  kElfBadHeaderTable = -2,   // entries shorter than 32 bytes, or none
  kElfTablePastEnd = -3,     // the program-header table runs past the end of the file
  kElfSegmentPastEnd = -4,   // a segment's file bytes run past the end of the file
  kElfSegmentOutside = -5,   // a segment would lie outside the memory it may use
  kElfSegmentSizes = -6,     // a segment holds more file bytes than memory bytes
  kElfEntryOutside = -7,     // the entry point lies in no loaded segment
  kElfTableOutside = -8,     // the table cannot be placed at the scratch address
};
const char* ElfCheckText(int check);

// Byte count of the program-header table, e_phnum x e_phentsize.
uint64_t ElfHeaderTableSize(const ElfHeader& header);

// Checks the header and the loadable entries against the file size and the memory the
// program may occupy, [lowAddress, highAddress). Entries of other types are ignored.
int CheckElfSegments(const ElfHeader& header, const std::vector<ElfProgramHeader>& entries,
                     uint64_t fileSize, uint64_t lowAddress, uint64_t highAddress);

// The program-header entries from the table bytes (phnum entries, phentsize apart).
std::vector<ElfProgramHeader> ParseElfProgramHeaders(const ElfHeader& header,
                                                     const unsigned char* table);
