// Time to draw and present one browser-like frame (background, screen template and 25
// rows of 70 characters) in the graphics stand-in, with plain fills and with a skin, and
// time to load a 640 x 448 skin JPEG from a console device.
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>

#include "console/clock.h"
#include "console/console_model.h"
#include "console/devices/gs_standin.h"
#include "console/ee/timer_standin.h"
#include "main/config/settings.h"
#include "main/display/screen.h"
#include "main/display/screen_template.h"
#include "main/display/skin.h"
#include "main/display/text.h"
#include "main/startup/timer.h"
#include "tests/support/jpeg_maker.h"
#include "tests/support/bench_console.h"

namespace {

using Clock = std::chrono::steady_clock;

void DrawBrowserFrame() {
  ClearScreen(GuiColour(1));
  char row[71];
  for (int r = 0; r < 25; ++r) {
    for (int i = 0; i < 70; ++i) row[i] = static_cast<char>('A' + (r + i) % 58);
    row[70] = '\0';
    PrintText(row, menuX + 16, listTopY + 16 * (r + 1), GuiColour(r == 3 ? 3 : 4), true);
  }
  DrawScreenTemplate("mass:/PICTURES/ 25 files", "\xFF" "0:OK \xFF" "1:Up \xFF" "3:Exit");
}

// Milliseconds per frame, drawing and presenting; the virtual clock moves 16 ms per frame
// so the 5 ms pacing never waits.
double TimeFrames(int frames) {
  const auto start = Clock::now();
  for (int i = 0; i < frames; ++i) {
    DrawBrowserFrame();
    ConsoleAdvanceClock(16);
    PresentScreen();
  }
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count() / frames;
}

}  // namespace

int main() {
  TempFolder temp;
  ConsoleSettings settings;
  StartBenchConsole(temp, settings);

  TimeFrames(20);  // warm-up
  const double plain = TimeFrames(500);

  const std::string jpeg = MakeJpeg(640, 448, [](int x, int y) {
    return static_cast<uint32_t>(((x * 255 / 640) << 16) | ((y * 255 / 448) << 8) | ((x ^ y) & 0xFF));
  }, 90);
  temp.Write("console/mass/SKIN.JPG", jpeg);
  std::snprintf(CurrentSettings().SKIN_FILE, kPathSize, "mass:SKIN.JPG");
  const int loads = 50;
  const auto start = Clock::now();
  for (int i = 0; i < loads; ++i) LoadSkinPicture(kSkinCurrent);
  const double load = std::chrono::duration<double, std::milli>(Clock::now() - start).count() / loads;
  const double skinned = skinLoaded ? TimeFrames(300) : 0.0;

  std::printf("browser-like frame, plain fills:  %.3f ms\n", plain);
  std::printf("browser-like frame, with skin:    %.3f ms\n", skinned);
  std::printf("640 x 448 skin JPEG (%zu bytes) load: %.3f ms\n", jpeg.size(), load);
  ConsolePowerOff();
  return 0;
}
