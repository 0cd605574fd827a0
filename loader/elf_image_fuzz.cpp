// Any bytes as a program file: the header and table checks must refuse what cannot be
// loaded without reading outside the bytes, and every accepted segment must lie inside
// program memory and inside the file.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "loader/elf_image.h"
#include "loader/loader_image.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* input, size_t size) {
  if (size < kElfHeaderSize) return 0;
  // The magic is given, so that the fuzzer spends its time behind it.
  std::vector<uint8_t> bytes(input, input + size);
  bytes[0] = 0x7F;
  bytes[1] = 'E';
  bytes[2] = 'L';
  bytes[3] = 'F';
  const uint8_t* data = bytes.data();
  const ElfHeader header = ParseElfHeader(data);
  if (!header.magic || header.phnum == 0 || header.phentsize < kElfProgramHeaderSize) return 0;
  if (header.phoff + ElfHeaderTableSize(header) > size) return 0;
  const std::vector<ElfProgramHeader> entries = ParseElfProgramHeaders(header, data + header.phoff);
  if (CheckElfSegments(header, entries, size, kProgramBase, kProgramEnd) != kElfOk) return 0;
  for (const ElfProgramHeader& e : entries) {
    if (e.type != kElfLoadable) continue;
    if (static_cast<uint64_t>(e.offset) + e.filesz > size || e.filesz > e.memsz ||
        e.vaddr < kProgramBase || static_cast<uint64_t>(e.vaddr) + e.memsz > kProgramEnd)
      std::abort();
  }
  return 0;
}
