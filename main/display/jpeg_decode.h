// JPEG decoding with libjpeg into 24-bit RGB rows (padded to 4 bytes), for the skin
// pictures and the picture viewer, within a fixed memory bound.
#pragma once

#include <cstddef>
#include <cstdint>

struct RgbPicture {
  uint8_t* pixels = nullptr;  // AllocImage'd; FreeImage when done
  int width = 0;
  int height = 0;
  int sourceWidth = 0;   // the picture's own size, before any reduction
  int sourceHeight = 0;
};

// Largest picture decoded whole (pixels). Bigger pictures are decoded at 1/2, 1/4 or 1/8
// of their size where libjpeg can, never below the wanted size on an axis the picture
// covers, so the resize still shrinks; a picture that stays too big is refused.
constexpr long long kMaxDecodedPixels = 4LL * 1024 * 1024;
// What one decode may use in all: libjpeg's own memory (its limit is set to this) and
// the decoded picture. A picture whose declared size needs more is refused before any
// of it is decoded; progressive pictures need their whole coefficient buffer.
constexpr long long kDecodeMemoryLimit = 64LL * 1024 * 1024;
// Progressive pictures with more scans than this are refused (each scan is a pass
// over the whole coefficient buffer).
constexpr int kMaxProgressiveScans = 256;

// 0, or a negative code: -1 not a JPEG or broken, -2 too big, -3 out of memory.
int DecodeJpeg(const uint8_t* data, size_t size, int wantedWidth, int wantedHeight,
               RgbPicture* picture);

// The picture's own size from its header: 0, or -1 when the header cannot be read.
int JpegPictureSize(const uint8_t* data, size_t size, int* width, int* height);

// The memory a decode for that wanted size would need, from the picture's header: the
// decoded picture plus, for progressive pictures, the coefficient buffer. -1 when the
// header cannot be read.
long long JpegDecodeMemory(const uint8_t* data, size_t size, int wantedWidth, int wantedHeight);
