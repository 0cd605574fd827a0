#include "main/display/jpeg_decode.h"

#include <csetjmp>
#include <cstdio>

#include <jpeglib.h>

#include "main/display/resample.h"

namespace {

struct ErrorTrap {
  jpeg_error_mgr manager;
  jmp_buf jump;
  int result;  // the code a jump out returns
};

[[noreturn]] void TrapError(j_common_ptr info) {
  ErrorTrap* trap = reinterpret_cast<ErrorTrap*>(info->err);
  longjmp(trap->jump, 1);
}

// A truncated or damaged stream only raises warnings (the rest would come out grey):
// such a picture counts as not decoded, so decoding stops at the first one.
void TrapWarning(j_common_ptr info, int level) {
  if (level < 0) TrapError(info);
}

void IgnoreMessage(j_common_ptr) {}

void LimitScans(j_common_ptr info) {
  const j_decompress_ptr d = reinterpret_cast<j_decompress_ptr>(info);
  if (d->input_scan_number > kMaxProgressiveScans) {
    reinterpret_cast<ErrorTrap*>(info->err)->result = -2;
    TrapError(info);
  }
}

// The largest reduction (denominator 1, 2, 4 or 8) that keeps the picture at least as
// big as wanted on both axes, so libjpeg skips most of the work a full-size decode and
// the shrinking resize would do. A picture still above the pixel limit is reduced
// further, but never below the wanted size on an axis the picture covers.
unsigned ChooseScale(unsigned width, unsigned height, int wantedWidth, int wantedHeight) {
  const unsigned wantW = static_cast<unsigned>(wantedWidth), wantH = static_cast<unsigned>(wantedHeight);
  unsigned chosen = 1;
  for (unsigned denom = 2; denom <= 8; denom *= 2) {
    const unsigned w = (width + denom - 1) / denom, h = (height + denom - 1) / denom;
    if ((width >= wantW && w < wantW) || (height >= wantH && h < wantH)) break;
    const unsigned long long chosenPixels =
        static_cast<unsigned long long>((width + chosen - 1) / chosen) * ((height + chosen - 1) / chosen);
    if ((w < wantW || h < wantH) && chosenPixels <= static_cast<unsigned long long>(kMaxDecodedPixels)) break;
    chosen = denom;
  }
  return chosen;
}

// Adobe's CMYK pictures store the inks inverted (255 = no ink); others store them as
// they are.
void CmykToRgb(const JSAMPLE* cmyk, JSAMPLE* rgb, int width, bool inverted) {
  for (int x = 0; x < width; ++x, cmyk += 4, rgb += 3) {
    const int k = inverted ? cmyk[3] : 255 - cmyk[3];
    for (int c = 0; c < 3; ++c) {
      const int ink = inverted ? cmyk[c] : 255 - cmyk[c];
      rgb[c] = static_cast<JSAMPLE>(ink * k / 255);
    }
  }
}

long long RoundUp(long long value, long long step) { return (value + step - 1) / step * step; }

// After the header and the output size are known: the decoded picture, and for a
// multi-scan picture the whole-image coefficient buffer libjpeg keeps (one 64-entry
// block of 16-bit values per 8 x 8 block of each component, rounded up to whole
// sampling units).
long long MemoryNeeded(const jpeg_decompress_struct& info) {
  long long bytes = static_cast<long long>(RgbRowBytes(static_cast<int>(info.output_width))) *
                    static_cast<long long>(info.output_height);
  if (info.progressive_mode || jpeg_has_multiple_scans(const_cast<j_decompress_ptr>(&info))) {
    for (int c = 0; c < info.num_components; ++c) {
      const jpeg_component_info& component = info.comp_info[c];
      bytes += RoundUp(component.width_in_blocks, component.h_samp_factor) *
               RoundUp(component.height_in_blocks, component.v_samp_factor) *
               static_cast<long long>(sizeof(JBLOCK));
    }
  }
  return bytes;
}

void SetUpDecoder(jpeg_decompress_struct& info, ErrorTrap& trap, jpeg_progress_mgr& progress) {
  info.err = jpeg_std_error(&trap.manager);
  trap.manager.error_exit = TrapError;
  trap.manager.emit_message = TrapWarning;
  trap.manager.output_message = IgnoreMessage;
  trap.result = -1;
  jpeg_create_decompress(&info);
  info.mem->max_memory_to_use = kDecodeMemoryLimit;
  progress.progress_monitor = LimitScans;
  info.progress = &progress;
}

// Reads the header and chooses the output size: false when the picture is refused.
bool ReadHeader(jpeg_decompress_struct& info, const uint8_t* data, size_t size, int wantedWidth,
                int wantedHeight) {
  jpeg_mem_src(&info, const_cast<unsigned char*>(data), static_cast<unsigned long>(size));
  jpeg_read_header(&info, TRUE);
  // libjpeg gives CMYK pictures only as CMYK: they are turned into RGB row by row.
  const bool cmyk = info.jpeg_color_space == JCS_CMYK || info.jpeg_color_space == JCS_YCCK;
  info.out_color_space = cmyk ? JCS_CMYK : JCS_RGB;
  info.scale_num = 1;
  info.scale_denom = ChooseScale(info.image_width, info.image_height, wantedWidth, wantedHeight);
  jpeg_calc_output_dimensions(&info);
  return true;
}

bool LooksLikeJpeg(const uint8_t* data, size_t size) {
  return data != nullptr && size >= 4 && data[0] == 0xFF && data[1] == 0xD8;
}

}  // namespace

int JpegPictureSize(const uint8_t* data, size_t size, int* width, int* height) {
  *width = *height = 0;
  if (!LooksLikeJpeg(data, size)) return -1;
  jpeg_decompress_struct info;
  ErrorTrap trap;
  jpeg_progress_mgr progress;
  if (setjmp(trap.jump)) {
    jpeg_destroy_decompress(&info);
    return -1;
  }
  SetUpDecoder(info, trap, progress);
  jpeg_mem_src(&info, const_cast<unsigned char*>(data), static_cast<unsigned long>(size));
  jpeg_read_header(&info, TRUE);
  *width = static_cast<int>(info.image_width);
  *height = static_cast<int>(info.image_height);
  jpeg_destroy_decompress(&info);
  return 0;
}

long long JpegDecodeMemory(const uint8_t* data, size_t size, int wantedWidth, int wantedHeight) {
  if (!LooksLikeJpeg(data, size)) return -1;
  jpeg_decompress_struct info;
  ErrorTrap trap;
  jpeg_progress_mgr progress;
  if (setjmp(trap.jump)) {
    jpeg_destroy_decompress(&info);
    return -1;
  }
  SetUpDecoder(info, trap, progress);
  ReadHeader(info, data, size, wantedWidth, wantedHeight);
  const long long bytes = MemoryNeeded(info);
  jpeg_destroy_decompress(&info);
  return bytes;
}

int DecodeJpeg(const uint8_t* data, size_t size, int wantedWidth, int wantedHeight,
               RgbPicture* picture) {
  *picture = RgbPicture{};
  if (!LooksLikeJpeg(data, size)) return -1;
  jpeg_decompress_struct info;
  ErrorTrap trap;
  jpeg_progress_mgr progress;
  // Only plain C state lives between setjmp and a possible longjmp.
  uint8_t* volatile pixels = nullptr;
  if (setjmp(trap.jump)) {
    jpeg_destroy_decompress(&info);
    FreeImage(pixels);
    return trap.result;
  }
  SetUpDecoder(info, trap, progress);
  ReadHeader(info, data, size, wantedWidth, wantedHeight);
  const long long outW = info.output_width, outH = info.output_height;
  const bool cmyk = info.out_color_space == JCS_CMYK;
  if (outW <= 0 || outH <= 0 || outW * outH > kMaxDecodedPixels || info.output_components != (cmyk ? 4 : 3) ||
      MemoryNeeded(info) > kDecodeMemoryLimit) {
    trap.result = -2;
    TrapError(reinterpret_cast<j_common_ptr>(&info));
  }
  const int row = RgbRowBytes(static_cast<int>(outW));
  pixels = AllocImage(static_cast<unsigned long long>(row) * static_cast<unsigned long long>(outH));
  if (pixels == nullptr) {
    trap.result = -3;
    TrapError(reinterpret_cast<j_common_ptr>(&info));
  }
  // libjpeg's own memory: what is left of the bound once the picture is allocated.
  info.mem->max_memory_to_use = kDecodeMemoryLimit - static_cast<long long>(row) * outH;
  jpeg_start_decompress(&info);
  JSAMPARRAY cmykRow = cmyk ? (*info.mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(&info), JPOOL_IMAGE,
                                                         static_cast<JDIMENSION>(outW) * 4, 1)
                            : nullptr;
  while (info.output_scanline < info.output_height) {
    JSAMPROW line = pixels + static_cast<size_t>(info.output_scanline) * row;
    if (cmykRow == nullptr) {
      jpeg_read_scanlines(&info, &line, 1);
      continue;
    }
    jpeg_read_scanlines(&info, cmykRow, 1);
    CmykToRgb(cmykRow[0], line, static_cast<int>(outW), info.saw_Adobe_marker != 0);
  }
  jpeg_finish_decompress(&info);
  const int sourceWidth = static_cast<int>(info.image_width), sourceHeight = static_cast<int>(info.image_height);
  jpeg_destroy_decompress(&info);
  picture->pixels = pixels;
  picture->width = static_cast<int>(outW);
  picture->height = static_cast<int>(outH);
  picture->sourceWidth = sourceWidth;
  picture->sourceHeight = sourceHeight;
  return 0;
}
