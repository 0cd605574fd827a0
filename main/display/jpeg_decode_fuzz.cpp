// Pictures of any content: decoded within the bound or refused, never read past the
// buffer; a decoded picture is within the pixel limit and its header's memory need
// within the decoding bound. Run with -malloc_limit_mb=64 to catch any one allocation
// above the bound.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "main/display/jpeg_decode.h"
#include "main/display/resample.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // An exact-size copy so that a read past the end is caught.
  std::vector<uint8_t> file(data, data + size);
  // The first byte picks the wanted size: the viewer's, a thumbnail's or the screen's.
  static const int kWanted[4][2] = {{640, 512}, {64, 32}, {640, 448}, {928, 696}};
  const int* wanted = kWanted[size > 0 ? data[0] & 3 : 0];
  RgbPicture picture;
  const int result = DecodeJpeg(file.data(), file.size(), wanted[0], wanted[1], &picture);
  if (result == 0) {
    if (picture.pixels == nullptr || picture.width <= 0 || picture.height <= 0) __builtin_trap();
    if (static_cast<long long>(picture.width) * picture.height > kMaxDecodedPixels) __builtin_trap();
    if (JpegDecodeMemory(file.data(), file.size(), wanted[0], wanted[1]) > kDecodeMemoryLimit) __builtin_trap();
  } else if (picture.pixels != nullptr) {
    __builtin_trap();
  }
  FreeImage(picture.pixels);
  return 0;
}
