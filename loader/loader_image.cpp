/*
 * Builds the loader's ELF file at compile time and exports its address and size. The layout is a
 * file header, two program-header entries directly behind it, and the code bytes at a fixed
 * offset. The constants at the top drive both the header fields and the array size, so they must
 * change together with the layout.
 */
#include "loader/loader_image.h"

#include <array>

#include "loader/elf_image.h"

namespace {

// The headers take 52 + 2 x 32 = 116 bytes, so they end at 0x74, and the gap up to 0x80 stays
// zero. A third entry would run into the code.
constexpr uint32_t kCodeOffset = 0x80;   // file offset of the loadable segment
constexpr uint32_t kCodeSize = 0x40;     // file bytes of the segment
constexpr uint32_t kDataSize = 0x6000;   // memory bytes: code, data and uninitialised data
constexpr uint32_t kImageSize = kCodeOffset + kCodeSize;
// 0x90000 + 0x6000 = 0x96000, which leaves 0x2000 bytes for the stack below 0x98000.
static_assert(kLoaderBase + kDataSize <= kLoaderStack, "the loader's data stays below its stack");

constexpr std::array<unsigned char, kImageSize> BuildImage() {
  std::array<unsigned char, kImageSize> image{};
  unsigned char* header = image.data();
  header[0] = 0x7F;
  header[1] = 'E';
  header[2] = 'L';
  header[3] = 'F';
  header[4] = 1;  // 32-bit
  header[5] = 1;  // little-endian
  header[6] = 1;  // version
  WriteLe16(header + 16, kElfExecutable);
  WriteLe16(header + 18, 8);  // MIPS
  WriteLe32(header + 20, 1);
  WriteLe32(header + 24, kLoaderBase);           // e_entry: the code mark
  WriteLe32(header + 28, kElfHeaderSize);        // e_phoff
  WriteLe16(header + 40, kElfHeaderSize);        // e_ehsize
  WriteLe16(header + 42, kElfProgramHeaderSize); // e_phentsize
  WriteLe16(header + 44, 2);                     // e_phnum

  unsigned char* load = header + kElfHeaderSize;
  WriteLe32(load + 0, kElfLoadable);
  WriteLe32(load + 4, kCodeOffset);
  WriteLe32(load + 8, kLoaderBase);
  WriteLe32(load + 12, kLoaderBase);
  WriteLe32(load + 16, kCodeSize);
  // Larger than the file size, so whoever loads the segment has to zero the remaining 0x5FC0
  // bytes.
  WriteLe32(load + 20, kDataSize);
  WriteLe32(load + 24, 7);

  unsigned char* note = load + kElfProgramHeaderSize;
  WriteLe32(note + 0, 4);  // a note: not loaded
  WriteLe32(note + 4, kCodeOffset);
  WriteLe32(note + 16, 16);
  WriteLe32(note + 20, 16);

  unsigned char* code = image.data() + kCodeOffset;
  for (uint32_t i = 0; i < kLoaderCodeMarkSize; ++i) code[i] = kLoaderCodeMark[i];
  for (uint32_t i = kLoaderCodeMarkSize; i < kCodeSize; ++i)
    code[i] = static_cast<unsigned char>(0xA5 ^ i);
  return image;
}

constexpr std::array<unsigned char, kImageSize> image = BuildImage();

}  // namespace


const unsigned char* const loaderImage = image.data();
const unsigned int loaderImageSize = kImageSize;
