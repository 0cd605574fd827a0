// A powered console with the screen set up (NTSC, interlaced, default colours), fresh
// graphics, pad, keyboard and timer stand-ins, the built-in font and English texts;
// helpers to read what a presented frame drew.
#pragma once

#include <string>
#include <vector>

#include "console/clock.h"
#include "console/devices/gs_standin.h"
#include "console/devices/kbd_standin.h"
#include "console/devices/pad_standin.h"
#include "console/ee/timer_standin.h"
#include "main/display/font.h"
#include "main/display/language.h"
#include "main/display/screen.h"
#include "main/display/skin.h"
#include "main/startup/input.h"
#include "main/startup/timer.h"
#include "tests/support/console_fixture.h"

struct DisplayFixture : ConsoleFixture {
  void SetUp() override {
    ConsoleFixture::SetUp();
    ConsoleUseVirtualClock(true);
    GsStandinReset();
    PadStandinReset();
    KbdStandinReset();
    TimerStandinReset();
    ResetInputState();
    swapKeys = 0;
    FreeLanguage();
    InstallBuiltinFont();
    guiSkinInUse = false;
    TimerStart();
    InitScreen(kHardwareModeNtsc);
  }
  void TearDown() override {
    GsSetVsyncHook(nullptr);
    PadStandinSetReadHook(nullptr);
    ConsoleUseVirtualClock(false);
    ConsoleFixture::TearDown();
  }

  // Presents the frame being built and gives its log.
  static const std::vector<DrawLogEntry>& Present() {
    PresentScreen();
    return GsPresentedLog();
  }
  static std::vector<DrawLogEntry> OfKind(const std::vector<DrawLogEntry>& log,
                                          DrawLogEntry::Kind kind) {
    std::vector<DrawLogEntry> out;
    for (const auto& e : log)
      if (e.kind == kind) out.push_back(e);
    return out;
  }
  // The first text run holding these bytes, or null.
  static const DrawLogEntry* FindText(const std::vector<DrawLogEntry>& log, const std::string& bytes) {
    for (const auto& e : log)
      if (e.kind == DrawLogEntry::Kind::Text && e.bytes == bytes) return &e;
    return nullptr;
  }
  static uint32_t Pixel(int x, int y) { return GsShownPixel(x, y) & 0xFFFFFF; }
  // The text runs of the last presented frame, each followed by "|".
  static std::string PresentedTexts() {
    std::string all;
    for (const auto& e : GsPresentedLog())
      if (e.kind == DrawLogEntry::Kind::Text) all += e.bytes + "|";
    return all;
  }
};
