#include "main/viewer/rotate_picture.h"

#include <cstring>

#include "main/display/resample.h"

uint8_t* RotatePicture(const uint8_t* rgb, int width, int height, int turn) {
  if ((turn != 1 && turn != 3) || width <= 0 || height <= 0) return nullptr;
  const int inRow = RgbRowBytes(width), outRow = RgbRowBytes(height);
  uint8_t* out = AllocImage(static_cast<unsigned long long>(outRow) * static_cast<unsigned long long>(width));
  if (out == nullptr) return nullptr;
  for (int i = 0; i < width; ++i) {      // output row
    for (int r = 0; r < height; ++r) {   // output column
      // Clockwise: output (i, r) is input row H - 1 - r, column i; anticlockwise: input
      // row r, column W - 1 - i.
      const int inY = turn == 1 ? height - 1 - r : r;
      const int inX = turn == 1 ? i : width - 1 - i;
      std::memcpy(out + static_cast<size_t>(i) * outRow + static_cast<size_t>(r) * 3,
                  rgb + static_cast<size_t>(inY) * inRow + static_cast<size_t>(inX) * 3, 3);
    }
  }
  return out;
}
