// Drives a modal screen one presented frame at a time: each step holds pad buttons for
// one frame (released at the next) and may type bytes on the USB keyboard. The log of
// every presented frame is kept. Once the steps run out the script keeps pressing
// Triangle and Cross by turns (after a few idle frames), so that a screen which does not end as expected still
// returns, and ranOut tells the test.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "console/clock.h"
#include "console/devices/gs_standin.h"
#include "console/devices/kbd_standin.h"
#include "console/devices/pad_standin.h"

struct PadScript {
  struct Step {
    uint16_t buttons = 0;
    std::string typed;
  };
  static inline std::vector<Step> steps;
  static inline std::vector<std::vector<DrawLogEntry>> logs;
  static inline size_t next = 0;
  static inline bool releasing = false;
  static inline bool ranOut = false;
  static inline int extraPresses = 0;
  static inline int idleFrames = 0;
  static constexpr int kIdleFrames = 4;

  // Presses of buttons, one after another.
  static std::vector<Step> Presses(std::initializer_list<uint16_t> buttons) {
    std::vector<Step> out;
    for (uint16_t b : buttons) out.push_back({b, ""});
    return out;
  }

  // Bytes typed on the keyboard, with a frame for each byte to be read.
  static std::vector<Step> Typed(const std::string& bytes) {
    std::vector<Step> out(bytes.size() + 1);
    out[0].typed = bytes;
    return out;
  }

  static void Start(std::vector<Step> script) {
    steps = std::move(script);
    logs.clear();
    next = 0;
    releasing = false;
    ranOut = false;
    extraPresses = 0;
    idleFrames = 0;
    PadStandinSetPressed(0, 0);
    GsSetVsyncHook(OnVsync);
  }

  static void OnVsync() {
    logs.push_back(GsPresentedLog());
    ConsoleAdvanceClock(16);
    if (releasing) {
      PadStandinSetPressed(0, 0);
      releasing = false;
      return;
    }
    if (next < steps.size()) {
      const Step& step = steps[next++];
      if (!step.typed.empty()) KbdStandinType(step.typed);
      PadStandinSetPressed(0, step.buttons);
      releasing = step.buttons != 0;
      return;
    }
    if (++idleFrames <= kIdleFrames) return;  // a screen may present a few frames on its way out
    ranOut = true;
    PadStandinSetPressed(0, (extraPresses++ % 2) == 0 ? 0x1000 : 0x4000);  // Triangle, Cross
    releasing = true;
  }
};

// Pad bits.
constexpr uint16_t kPadUp = 0x0010, kPadRight = 0x0020, kPadDown = 0x0040, kPadLeft = 0x0080;
constexpr uint16_t kPadStart = 0x0008, kPadL1 = 0x0400, kPadR1 = 0x0800;
constexpr uint16_t kPadTriangle = 0x1000, kPadCircle = 0x2000, kPadCross = 0x4000, kPadSquare = 0x8000;
