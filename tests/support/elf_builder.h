// Small ELF executables for tests: a header, the program-header table right behind it,
// then each segment's file bytes. Fields can be overridden to make broken files.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "loader/elf_image.h"

struct ElfTestSegment {
  uint32_t vaddr;
  std::string bytes;     // the file bytes
  uint32_t memsz;        // 0: the file size
  uint32_t type = kElfLoadable;
};

struct ElfBuilder {
  uint32_t entry = 0x100000;
  uint16_t type = kElfExecutable;
  std::vector<ElfTestSegment> segments;
  // Overrides for broken files (0 = computed).
  uint32_t phoff = 0;
  uint16_t phnum = 0;
  uint32_t filesz = 0;  // given for every segment when set

  std::string Build() const {
    const uint32_t tableOffset = kElfHeaderSize;
    uint32_t dataOffset = tableOffset + kElfProgramHeaderSize * static_cast<uint32_t>(segments.size());
    std::string file(dataOffset, '\0');
    auto* bytes = reinterpret_cast<unsigned char*>(file.data());
    bytes[0] = 0x7F;
    bytes[1] = 'E';
    bytes[2] = 'L';
    bytes[3] = 'F';
    bytes[4] = 1;
    bytes[5] = 1;
    bytes[6] = 1;
    WriteLe16(bytes + 16, type);
    WriteLe16(bytes + 18, 8);
    WriteLe32(bytes + 24, entry);
    WriteLe32(bytes + 28, phoff != 0 ? phoff : tableOffset);
    WriteLe16(bytes + 42, kElfProgramHeaderSize);
    WriteLe16(bytes + 44, phnum != 0 ? phnum : static_cast<uint16_t>(segments.size()));
    std::string data;
    for (size_t i = 0; i < segments.size(); ++i) {
      const ElfTestSegment& s = segments[i];
      bytes = reinterpret_cast<unsigned char*>(file.data()) + tableOffset + i * kElfProgramHeaderSize;
      const uint32_t size = static_cast<uint32_t>(s.bytes.size());
      WriteLe32(bytes + 0, s.type);
      WriteLe32(bytes + 4, dataOffset + static_cast<uint32_t>(data.size()));
      WriteLe32(bytes + 8, s.vaddr);
      WriteLe32(bytes + 12, s.vaddr);
      WriteLe32(bytes + 16, filesz != 0 ? filesz : size);
      WriteLe32(bytes + 20, s.memsz != 0 ? s.memsz : size);
      data += s.bytes;
    }
    return file + data;
  }

  // A one-segment program at 0x100000 whose code bytes are `code`, with zeroed memory
  // behind it up to memsz.
  static ElfBuilder Simple(const std::string& code, uint32_t memsz = 0) {
    ElfBuilder builder;
    builder.segments.push_back({0x100000, code, memsz});
    return builder;
  }
};
