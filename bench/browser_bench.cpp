// Listing and sorting a folder of 2046 entries on USB mass storage and inside a mounted
// card image, and one full browser frame with 2046 entries listed, against the 1 ms
// frame aim of the screen benchmark.
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "console/clock.h"
#include "console/console_model.h"
#include "console/ee/timer_standin.h"
#include "main/browser/screen/browser_draw.h"
#include "main/browser/screen/browser_navigation.h"
#include "main/browser/device_io/device_io.h"
#include "main/browser/listing/file_list.h"
#include "main/display/screen.h"
#include "main/platform/fileio.h"
#include "main/platform/filexio.h"
#include "main/platform/libmc.h"
#include "main/startup/modules.h"
#include "main/startup/timer.h"
#include "tests/support/temp_folder.h"

namespace {

using Clock = std::chrono::steady_clock;

template <typename Fn>
double MillisecondsPerRun(int runs, Fn fn) {
  const auto start = Clock::now();
  for (int i = 0; i < runs; ++i) fn();
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count() / runs;
}

// Names in an order the sort has to work on.
std::string Name(int i) {
  char name[32];
  std::snprintf(name, sizeof name, "F%04d%s", (i * 7919) % 2046, i % 5 == 0 ? ".ELF" : ".BIN");
  return name;
}

}  // namespace

int main() {
  TempFolder temp;
  for (int i = 0; i < kListerRoom; ++i) temp.Write("console/mass/BIG/" + Name(i), "x");
  ConsoleSettings settings;
  settings.folder = temp / "console";
  LoadConsoleSettings(settings);
  ConsolePowerOn(settings);
  ConsoleUseVirtualClock(true);
  TimerStandinReset();
  TimerStart();
  InitScreen(kHardwareModeNtsc);
  mcInit(MC_TYPE_MC);
  ResetDevHandles();
  ResetListingState();
  LoadUsbMassModules();

  std::vector<FileEntry> list(kFileListSize);
  int count = 0;
  const double mass = MillisecondsPerRun(20, [&] { count = BuildFileList("mass:/BIG/", "*", list.data(), 0); });
  std::printf("list and sort mass:/BIG/ (%d entries): %.3f ms\n", count - 1, mass);

  // The same names in a card image: written on memory card 0, whose image file is then
  // copied to mass: and mounted as vmc0:.
  fioMkdir("mc0:/BIG");
  int written = 0;
  for (int i = 0; i < kListerRoom; ++i) {
    const std::string path = "mc0:/BIG/" + Name(i);
    const int fd = fioOpen(path.c_str(), FIO_O_WRONLY | FIO_O_CREAT);
    if (fd < 0) break;
    fioClose(fd);
    ++written;
  }
  ConsolePowerOff();
  std::filesystem::copy_file(temp / "console/mc0.ps2", temp / "console/mass/CARD.BIN");
  ConsolePowerOn(settings);
  moduleFlags = ModuleFlags{};
  ResetDevHandles();
  ResetPartitionSlots();
  LoadUsbMassModules();
  LoadCardImageModule();
  const int mounted = fileXioMount("vmc0:", "mass:CARD.BIN", 0);
  const double card = MillisecondsPerRun(5, [&] { count = BuildFileList("vmc0:/BIG/", "*", list.data(), 0); });
  std::printf("list and sort vmc0:/BIG/ (%d entries of %d written, mount %d): %.3f ms\n", count - 1, written,
              mounted, card);
  fileXioUmount("vmc0:");

  count = BuildFileList("mass:/BIG/", "*", list.data(), 0);
  BrowserState state;
  state.list = list.data();
  state.count = count;
  state.cursor = 1000;
  UpdateRowGeometry(state);
  ClampScroll(state);
  const double frame = MillisecondsPerRun(500, [&] {
    DrawBrowser(state);
    ConsoleAdvanceClock(16);
    PresentScreen();
  });
  std::printf("browser frame with %d entries listed: %.3f ms (aim: 1 ms)\n", count, frame);
  ConsolePowerOff();
  return 0;
}
