// The picture viewer: a 12-megapixel JPEG made ready for the fitted view (decoded with
// libjpeg's reduction, scaled to the 640 x 512 texture) against decoding it whole with
// libjpeg alone, in the same run; and thumbnails of a folder of 200 pictures.
#include <chrono>
#include <csetjmp>
#include <cstdio>
#include <string>
#include <vector>

#include <jpeglib.h>

#include "console/clock.h"
#include "console/console_model.h"
#include "console/iop/iop_model.h"
#include "console/ee/timer_standin.h"
#include "main/display/resample.h"
#include "main/display/screen.h"
#include "main/startup/modules.h"
#include "main/startup/timer.h"
#include "main/viewer/picture_load.h"
#include "tests/support/jpeg_maker.h"
#include "tests/support/bench_console.h"

namespace {

using Clock = std::chrono::steady_clock;

// Takes the present time at the call, so whatever runs between `start` and this call is in the
// figure.
double Millis(Clock::time_point start) { return std::chrono::duration<double, std::milli>(Clock::now() - start).count(); }

// A full-size decode with libjpeg and nothing else: every row into one buffer.
void DecodeWhole(const std::string& jpeg, std::vector<uint8_t>& out) {
  jpeg_decompress_struct info;
  jpeg_error_mgr errors;
  // The error manager goes in before jpeg_create_decompress, because creating the decoder can
  // already report errors through it. The standard manager ends the process on a fatal error, so
  // no return codes are checked here.
  info.err = jpeg_std_error(&errors);
  jpeg_create_decompress(&info);
  jpeg_mem_src(&info, reinterpret_cast<const unsigned char*>(jpeg.data()), static_cast<unsigned long>(jpeg.size()));
  jpeg_read_header(&info, TRUE);
  // Set after jpeg_read_header, which fills in its own default, and before the start, which fixes
  // the output format. The 3 bytes per pixel below depend on it.
  info.out_color_space = JCS_RGB;
  jpeg_start_decompress(&info);
  // output_width and output_height are settled by jpeg_start_decompress. For the 4000 x 3000
  // picture a row is 12000 bytes and the buffer 36,000,000.
  const size_t row = static_cast<size_t>(info.output_width) * 3;
  out.resize(row * info.output_height);
  // jpeg_read_scanlines advances output_scanline, which therefore serves as both loop counter and
  // row index.
  while (info.output_scanline < info.output_height) {
    JSAMPROW line = out.data() + row * info.output_scanline;
    jpeg_read_scanlines(&info, &line, 1);
  }
  jpeg_finish_decompress(&info);
  jpeg_destroy_decompress(&info);
}

// Packs three patterns into one value: x = 100, y = 50 gives 0x2A, 0x96 and 0x4E, so 0x2A964E.
uint32_t Photo(int x, int y) {
  return static_cast<uint32_t>((((x * 7) ^ (y * 3)) & 0xFF) << 16 | ((x + y) & 0xFF) << 8 | ((x * y) >> 6 & 0xFF));
}

}  // namespace

int main() {
  TempFolder temp;
  ConsoleSettings settings;
  StartBenchConsole(temp, settings);

  const std::string big = MakeJpeg(4000, 3000, Photo, 85);
  const int rounds = 5;
  // Shared by all rounds: the warm-up sizes it, so the timed decodes reuse its memory.
  std::vector<uint8_t> whole;
  DecodeWhole(big, whole);  // warm-up
  auto start = Clock::now();
  for (int i = 0; i < rounds; ++i) DecodeWhole(big, whole);
  const double libjpegAlone = Millis(start) / rounds;
  start = Clock::now();
  for (int i = 0; i < rounds; ++i) {
    ScaledPicture scaled;
    ScalePicture(reinterpret_cast<const uint8_t*>(big.data()), static_cast<int>(big.size()), 0, false, &scaled);
    // Freed inside the loop, so the measured time includes releasing the pixels.
    FreeImage(scaled.pixels);
  }
  const double fitted = Millis(start) / rounds;

  StartBenchUsbStorage();
  const std::string small = MakeJpeg(640, 480, Photo, 85);
  const int pictures = 200;
  for (int i = 0; i < pictures; ++i) temp.Write("console/mass/PICS/P" + std::to_string(i) + ".JPG", small);
  // The clock starts after the files are written, which keeps their creation out of the thumbnail
  // time.
  start = Clock::now();
  int loaded = 0;
  for (int i = 0; i < pictures; ++i)
    loaded += LoadThumbnail(("mass:/PICS/P" + std::to_string(i) + ".JPG").c_str(), i) ? 1 : 0;
  const double thumbnails = Millis(start);

  std::printf("12 MP JPEG (%zu bytes), libjpeg full decode alone: %.1f ms\n", big.size(), libjpegAlone);
  std::printf("12 MP JPEG made ready for the fitted view (reduced decode + scale): %.1f ms (%.2fx)\n", fitted,
              fitted / libjpegAlone);
  std::printf("200 thumbnails of 640 x 480 pictures (%d loaded): %.1f ms in all, %.2f ms each\n", loaded, thumbnails,
              thumbnails / pictures);
  ConsolePowerOff();
  return 0;
}
