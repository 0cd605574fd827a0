// Area-weighted resizing of 24-bit pictures with 12-bit fixed-point weights.
#pragma once

#include <cstdint>

// Rows of a 24-bit picture are padded to a multiple of 4 bytes.
constexpr int RgbRowBytes(int width) { return (width * 3 + 3) & ~3; }

// A newly allocated picture of dstWidth x dstHeight (128-byte aligned, free it with
// FreeImage), or null when a size is not positive, the resize would enlarge one axis
// and shrink the other, or memory is short.
uint8_t* ResampleImage(const uint8_t* src, int srcWidth, int srcHeight, int dstWidth,
                       int dstHeight);
// A 128-byte aligned picture buffer of the given byte size (null when short of memory).
uint8_t* AllocImage(unsigned long long bytes);
void FreeImage(uint8_t* image);
