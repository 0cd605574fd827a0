// A powered console for benchmarks: the virtual clock, the timer and the NTSC screen set
// up on a fresh console folder; and USB storage started without the driver's wait.
#pragma once

#include <vector>

#include "console/clock.h"
#include "console/console_model.h"
#include "console/iop/iop_model.h"
#include "console/ee/timer_standin.h"
#include "main/display/screen.h"
#include "main/startup/modules.h"
#include "main/startup/timer.h"
#include "tests/support/temp_folder.h"

inline void StartBenchConsole(TempFolder& temp, ConsoleSettings& settings) {
  settings.folder = temp / "console";
  LoadConsoleSettings(settings);
  ConsolePowerOn(settings);
  ConsoleUseVirtualClock(true);
  TimerStandinReset();
  TimerStart();
  InitScreen(kHardwareModeNtsc);
}

inline void StartBenchUsbStorage() {
  for (const char* name : {"USB_driver", "usbhdfsd"}) {
    const std::vector<unsigned char> image = MakeIopModuleImage(name);
    int result = 0;
    IopStartModuleImage(image.data(), static_cast<unsigned>(image.size()), 0, nullptr, &result);
  }
  moduleFlags.usbHost = moduleFlags.usbMass = true;
}
