// The settings screens under test: the dialogs' screen and pad, a scripted file chooser,
// the launch folder on memory card 0, and where the cursor stood at the end.
#pragma once

#include <array>
#include <vector>

#include "main/config/config_file.h"
#include "main/config/settings.h"
#include "main/config/settings_screen.h"
#include "main/display/language.h"
#include "main/platform/fileio.h"
#include "tests/support/dialog_fixture.h"
#include "tests/support/pick_script.h"

struct SettingsScreenFixture : DialogFixture {
  PathPicker browser = nullptr;
  char message[kConfigMessageSize] = "";

  void SetUp() override {
    DialogFixture::SetUp();
    browser = pickPath;
    PickScript::Install();
    SetLanguageReportHandler(nullptr);
    std::snprintf(KestrelDir, kPathSize, "mc0:/BOOT/");
    fioMkdir("mc0:/BOOT");
  }
  void TearDown() override {
    pickPath = browser;
    DialogFixture::TearDown();
  }
  // Runs a screen with the presses; the cursor glyph of the last frame presented.
  template <typename Screen>
  static std::array<int, 2> CursorAfter(std::vector<uint16_t> presses, Screen screen) {
    presses.push_back(kPadTriangle);
    std::vector<PadScript::Step> steps;
    for (uint16_t b : presses) steps.push_back({b, ""});
    ResetInputState();  // a fresh interaction: no button counts as held from before
    PadScript::Start(steps);
    screen();
    const DrawLogEntry* cursor = Marker(PadScript::logs.back());
    if (cursor == nullptr) return {-1, -1};
    return {cursor->x1, cursor->y1};
  }
  // Runs a screen with the steps.
  template <typename Screen>
  static void Drive(std::vector<uint16_t> presses, Screen screen) {
    std::vector<PadScript::Step> steps;
    for (uint16_t b : presses) steps.push_back({b, ""});
    ResetInputState();  // a fresh interaction: no button counts as held from before
    PadScript::Start(steps);
    screen();
  }
  // The text runs of a frame's log that start with these bytes.
  static const DrawLogEntry* TextStarting(const std::vector<DrawLogEntry>& log, const std::string& start) {
    for (const auto& e : log)
      if (e.kind == DrawLogEntry::Kind::Text && e.bytes.rfind(start, 0) == 0) return &e;
    return nullptr;
  }
};
