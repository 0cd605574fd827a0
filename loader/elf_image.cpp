/*
 * Turns the raw bytes of an ELF file into header and program-header values, and decides whether
 * the loadable segments fit both the file and a given memory window. A caller parses the file
 * header first, uses its offset and table size to fetch the table, parses the entries and then
 * runs the segment check. Nothing here keeps state or does I/O, and the parsers take no length, so
 * the bytes must be present beforehand.
 */
#include "loader/elf_image.h"

ElfHeader ParseElfHeader(const unsigned char* bytes) {
  ElfHeader header{};
  header.magic = bytes[0] == 0x7F && bytes[1] == 'E' && bytes[2] == 'L' && bytes[3] == 'F';
  header.type = ReadLe16(bytes + 16);
  header.entry = ReadLe32(bytes + 24);
  header.phoff = ReadLe32(bytes + 28);
  header.phentsize = ReadLe16(bytes + 42);
  header.phnum = ReadLe16(bytes + 44);
  return header;
}

ElfProgramHeader ParseElfProgramHeader(const unsigned char* bytes) {
  ElfProgramHeader entry{};
  entry.type = ReadLe32(bytes + 0);
  entry.offset = ReadLe32(bytes + 4);
  entry.vaddr = ReadLe32(bytes + 8);
  entry.filesz = ReadLe32(bytes + 16);
  entry.memsz = ReadLe32(bytes + 20);
  return entry;
}

const char* ElfCheckText(int check) {
  switch (check) {
    case kElfOk: return "loadable";
    case kElfNotElf: return "not an ELF file";
    case kElfBadHeaderTable: return "bad program-header table";
    case kElfTablePastEnd: return "program-header table past the end of the file";
    case kElfSegmentPastEnd: return "segment past the end of the file";
    case kElfSegmentOutside: return "segment outside program memory";
    case kElfSegmentSizes: return "segment with more file bytes than memory bytes";
    case kElfEntryOutside: return "entry point outside the loaded segments";
    case kElfTableOutside: return "program-header table outside EE memory";
  }
  return "unknown fault";
}

// The cast matters: both 16-bit factors would otherwise be promoted to int, which 0xFFFF x 0xFFFF
// overflows.
uint64_t ElfHeaderTableSize(const ElfHeader& header) {
  return static_cast<uint64_t>(header.phnum) * header.phentsize;
}

// Steps by e_phentsize rather than 32, so a table with longer entries still parses. A smaller
// e_phentsize would let the last entry be read past the table, so callers refuse it first.
std::vector<ElfProgramHeader> ParseElfProgramHeaders(const ElfHeader& header,
                                                     const unsigned char* table) {
  std::vector<ElfProgramHeader> entries;
  entries.reserve(header.phnum);
  for (uint32_t i = 0; i < header.phnum; ++i)
    entries.push_back(ParseElfProgramHeader(table + static_cast<uint64_t>(i) * header.phentsize));
  return entries;
}

int CheckElfSegments(const ElfHeader& header, const std::vector<ElfProgramHeader>& entries,
                     uint64_t fileSize, uint64_t lowAddress, uint64_t highAddress) {
  if (!header.magic) return kElfNotElf;
  if (header.phnum == 0 || header.phentsize < kElfProgramHeaderSize) return kElfBadHeaderTable;
  // All sums in 64 bits: no 32-bit field can overflow them.
  if (static_cast<uint64_t>(header.phoff) + ElfHeaderTableSize(header) > fileSize)
    return kElfTablePastEnd;
  bool entryInside = false;
  bool anyLoadable = false;
  for (const ElfProgramHeader& entry : entries) {
    if (entry.type != kElfLoadable) continue;
    anyLoadable = true;
    if (entry.filesz > entry.memsz) return kElfSegmentSizes;
    if (static_cast<uint64_t>(entry.offset) + entry.filesz > fileSize) return kElfSegmentPastEnd;
    // With vaddr 0xFFFFFFF8 and memsz 0x10 the end is 0x100000008 and fails the upper bound; in 32
    // bits it would wrap to 8 and pass.
    const uint64_t start = entry.vaddr;
    const uint64_t end = start + entry.memsz;
    if (start < lowAddress || end > highAddress) return kElfSegmentOutside;
    if (header.entry >= start && header.entry < end) entryInside = true;
  }
  if (!anyLoadable) return kElfBadHeaderTable;
  if (header.entry == 0 || !entryInside) return kElfEntryOutside;
  return kElfOk;
}
