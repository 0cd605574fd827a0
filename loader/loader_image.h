// The loader program as kestrel carries it, and the memory layout the two programs agree
// on. The image is a small EE executable: one loadable segment at kLoaderBase (its code
// and data, with uninitialised data behind the file bytes) and a note entry that is not
// loaded. Its code begins with kLoaderCodeMark, which is how the machine recognises the
// loader's code at the entry point.
#pragma once

#include <cstdint>

constexpr uint32_t kLoaderBase = 0x90000;      // the loader's code, data and stack area
constexpr uint32_t kLoaderEnd = 0x100000;      // the loader ends below 1 MB
constexpr uint32_t kLoaderStack = 0x98000;     // stack pointer at the jump to the target
constexpr uint32_t kProgramBase = 0x100000;    // cleared, then filled with the target
constexpr uint32_t kProgramEnd = 0x2000000;    // end of EE memory
constexpr uint32_t kElfScratch = 0x1800000;    // the target's ELF header and table

constexpr int kLoaderCodeMarkSize = 16;
inline constexpr unsigned char kLoaderCodeMark[kLoaderCodeMarkSize] = {
    'k', 'e', 's', 't', 'r', 'e', 'l', ' ', 'l', 'o', 'a', 'd', 'e', 'r', ' ', '1'};

extern const unsigned char* const loaderImage;
extern const unsigned int loaderImageSize;
