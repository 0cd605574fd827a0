// JPEG decoding with libjpeg into 24-bit RGB rows (padded to 4 bytes), for the skin
// pictures and the picture viewer.
#pragma once

#include <cstddef>
#include <cstdint>

struct RgbPicture {
  uint8_t* pixels = nullptr;  // AllocImage'd; FreeImage when done
  int width = 0;
  int height = 0;
};

// Largest picture decoded whole (pixels). Bigger pictures are decoded at 1/2, 1/4 or 1/8
// of their size where libjpeg can, never below the wanted size on an axis the picture
// covers, so the resize still shrinks; a picture that stays too big is refused.
constexpr long long kMaxDecodedPixels = 4LL * 1024 * 1024;

// 0, or a negative code: -1 not a JPEG or broken, -2 too big, -3 out of memory.
int DecodeJpeg(const uint8_t* data, size_t size, int wantedWidth, int wantedHeight,
               RgbPicture* picture);
