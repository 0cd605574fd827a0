// The screen and the pad for the dialogs' tests, a script driving their frames, and
// helpers to find what a frame drew.
#pragma once

#include <array>
#include <vector>

#include "main/display/text.h"
#include "tests/support/display_fixture.h"
#include "tests/support/pad_script.h"

inline constexpr uint32_t kBackgroundColour = 0x808080, kFrameColour = 0x404040, kHighlightColour = 0x000060, kTextColour = 0;

struct DialogFixture : DisplayFixture {
  void SetUp() override {
    DisplayFixture::SetUp();
    PadScript::ranOut = false;
    ASSERT_EQ(SetupPads(), 1);
  }
  void TearDown() override {
    EXPECT_FALSE(PadScript::ranOut) << "the dialog did not end where the steps did";
    DisplayFixture::TearDown();
  }
  // Both buffers covered whole, so that the logs hold only what comes next.
  static void FreshScreen(uint64_t colour = 0x112233) {
    for (int buffer = 0; buffer < 2; ++buffer) {
      ClearScreen(colour);
      PresentScreen();
    }
  }
  // The cursor glyph drawn last in a frame's log.
  static const DrawLogEntry* Marker(const std::vector<DrawLogEntry>& log) {
    const DrawLogEntry* found = nullptr;
    for (const auto& e : log)
      if (e.kind == DrawLogEntry::Kind::Glyph && e.code == kGlyphCursor) found = &e;
    return found;
  }
  static bool HasFill(const std::vector<DrawLogEntry>& log, std::array<int, 4> r, uint32_t colour) {
    for (const auto& e : log)
      if (e.kind == DrawLogEntry::Kind::Fill && e.x1 == r[0] && e.y1 == r[1] && e.x2 == r[2] && e.y2 == r[3] &&
          (e.colour & 0xFFFFFF) == colour)
        return true;
    return false;
  }
};

