#include "main/display/jpeg_decode.h"

#include <csetjmp>
#include <cstdio>

#include <jpeglib.h>

#include "main/display/resample.h"

namespace {

struct ErrorTrap {
  jpeg_error_mgr manager;
  jmp_buf jump;
};

void TrapError(j_common_ptr info) {
  ErrorTrap* trap = reinterpret_cast<ErrorTrap*>(info->err);
  longjmp(trap->jump, 1);
}

void IgnoreMessage(j_common_ptr) {}

// The largest reduction (denominator 1, 2, 4 or 8) that brings the picture within the
// limit while keeping it at least as big as wanted on the axes it covers.
unsigned ChooseScale(unsigned width, unsigned height, int wantedWidth, int wantedHeight) {
  unsigned chosen = 1;
  for (unsigned denom = 1; denom <= 8; denom *= 2) {
    const unsigned w = (width + denom - 1) / denom, h = (height + denom - 1) / denom;
    if (width >= static_cast<unsigned>(wantedWidth) && w < static_cast<unsigned>(wantedWidth)) break;
    if (height >= static_cast<unsigned>(wantedHeight) && h < static_cast<unsigned>(wantedHeight)) break;
    chosen = denom;
    if (static_cast<long long>(w) * h <= kMaxDecodedPixels) break;
  }
  return chosen;
}

}  // namespace

int DecodeJpeg(const uint8_t* data, size_t size, int wantedWidth, int wantedHeight,
               RgbPicture* picture) {
  *picture = RgbPicture{};
  if (data == nullptr || size < 4 || data[0] != 0xFF || data[1] != 0xD8) return -1;
  jpeg_decompress_struct info;
  ErrorTrap trap;
  info.err = jpeg_std_error(&trap.manager);
  trap.manager.error_exit = TrapError;
  trap.manager.output_message = IgnoreMessage;
  // Only plain C state lives between setjmp and a possible longjmp.
  uint8_t* volatile pixels = nullptr;
  volatile int result = -1;
  if (setjmp(trap.jump)) {
    jpeg_destroy_decompress(&info);
    FreeImage(pixels);
    return result;
  }
  jpeg_create_decompress(&info);
  jpeg_mem_src(&info, const_cast<unsigned char*>(data), static_cast<unsigned long>(size));
  jpeg_read_header(&info, TRUE);
  info.out_color_space = JCS_RGB;
  info.scale_num = 1;
  info.scale_denom = ChooseScale(info.image_width, info.image_height, wantedWidth, wantedHeight);
  jpeg_calc_output_dimensions(&info);
  const long long outW = info.output_width, outH = info.output_height;
  if (outW <= 0 || outH <= 0 || outW * outH > kMaxDecodedPixels ||
      info.output_components != 3) {
    result = -2;
    longjmp(trap.jump, 1);
  }
  const int row = RgbRowBytes(static_cast<int>(outW));
  pixels = AllocImage(static_cast<unsigned long long>(row) * static_cast<unsigned long long>(outH));
  if (pixels == nullptr) {
    result = -3;
    longjmp(trap.jump, 1);
  }
  result = -1;
  jpeg_start_decompress(&info);
  while (info.output_scanline < info.output_height) {
    JSAMPROW line = pixels + static_cast<size_t>(info.output_scanline) * row;
    jpeg_read_scanlines(&info, &line, 1);
  }
  jpeg_finish_decompress(&info);
  // A truncated or damaged stream only raises warnings (the rest comes out grey): such
  // a picture counts as not decoded.
  if (trap.manager.num_warnings != 0) longjmp(trap.jump, 1);
  jpeg_destroy_decompress(&info);
  picture->pixels = pixels;
  picture->width = static_cast<int>(outW);
  picture->height = static_cast<int>(outH);
  return 0;
}
