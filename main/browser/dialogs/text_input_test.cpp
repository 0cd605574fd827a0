#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "console/devices/kbd_standin.h"
#include "main/browser/dialogs/dialogs.h"
#include "main/config/settings.h"
#include "main/platform/libkbd.h"
#include "tests/support/dialog_fixture.h"

namespace {

using Step = PadScript::Step;

struct TextInputTest : DialogFixture {
  char buffer[kPathSize] = {};
  int Run(const char* start, int limit, std::vector<Step> steps) {
    std::snprintf(buffer, sizeof buffer, "%s", start);
    PadScript::Start(std::move(steps));
    return TextInput(buffer, limit);
  }
  void UseKeyboard() {
    CurrentSettings().USBKBD_USED = 1;
    ASSERT_EQ(Ps2KbdStart(0, nullptr), 0);
    ASSERT_EQ(PS2KbdInit(), 1);
  }
  void TearDown() override {
    PS2KbdClose();
    DialogFixture::TearDown();
  }
};

std::vector<Step> Presses(std::vector<uint16_t> buttons) {
  std::vector<Step> out;
  for (uint16_t b : buttons) out.push_back({b, ""});
  return out;
}
// Start, then the OK button: accepts whatever the grid cursor was on.
std::vector<Step> ThenAccept(std::vector<Step> steps) {
  steps.push_back({kPadStart, ""});
  steps.push_back({kPadCircle, ""});
  return steps;
}

TEST_F(TextInputTest, TypingGoesInFrontOfTheExtension) {
  // X is grid position 23: one row down from A, then ten to the right.
  std::vector<uint16_t> toX = {kPadDown};
  for (int i = 0; i < 10; ++i) toX.push_back(kPadRight);
  toX.push_back(kPadCircle);
  EXPECT_EQ(Run("BOOT.ELF", 36, ThenAccept(Presses(toX))), 9);
  EXPECT_STREQ(buffer, "BOOTX.ELF");
  // A name with two dots: before the last one; without a dot: at the end.
  EXPECT_EQ(Run("a.b.c", 36, ThenAccept(Presses({kPadCircle}))), 6);
  EXPECT_STREQ(buffer, "a.bA.c");
  EXPECT_EQ(Run("NAME", 36, ThenAccept(Presses({kPadCircle}))), 5);
  EXPECT_STREQ(buffer, "NAMEA");
}

TEST_F(TextInputTest, ControllerKeysEditAndMoveTheGridCursor) {
  struct Case {
    const char* start;
    std::vector<uint16_t> presses;
    int result;
    const char* text;
  } cases[] = {
      // Down from "'" (row 6, column 12) to CANCEL; Up from CANCEL to 88, "*".
      {"", {kPadStart, kPadLeft, kPadDown, kPadUp, kPadCircle, kPadDown, kPadLeft, kPadCircle}, 1, "*"},
      // Down from row 6, column 0 to OK; Up from OK to position 78, "!".
      {"", {kPadDown, kPadDown, kPadDown, kPadDown, kPadDown, kPadDown, kPadDown, kPadUp, kPadCircle,
            kPadStart, kPadCircle}, 1, "!"},
      // Row 0 has no Up; Left stops at 0; Right stops at CANCEL, where OK cancels.
      {"", {kPadUp, kPadLeft, kPadCircle, kPadStart, kPadRight, kPadRight, kPadCircle}, -1, "A"},
      // L1/R1 move the text cursor (not past the end), Cross deletes before it,
      // Square inserts a space.
      {"abc", {kPadL1, kPadCross, kPadR1, kPadR1, kPadSquare, kPadStart, kPadCircle}, 3, "ac "},
      // Deleting at position 0 and moving left past it change nothing; Triangle cancels
      // and the buffer keeps the edited text.
      {"xy", {kPadL1, kPadCross, kPadL1, kPadL1, kPadCross, kPadTriangle}, -1, "y"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "case " << (&c - cases));
    EXPECT_EQ(Run(c.start, 36, Presses(c.presses)), c.result);
    EXPECT_STREQ(buffer, c.text);
    EXPECT_FALSE(PadScript::ranOut);
  }
}

TEST_F(TextInputTest, SwappedKeysExchangeInsertAndDelete) {
  swapKeys = 1;
  EXPECT_EQ(Run("", 36, Presses({kPadCross, kPadCircle, kPadCross, kPadCross, kPadStart, kPadCross})), 2);
  EXPECT_STREQ(buffer, "AA");
}

TEST_F(TextInputTest, TextStopsGrowingAtTheLimitOrAt33) {
  const std::string thirtyTwo(32, 'n');
  EXPECT_EQ(Run(thirtyTwo.c_str(), 36, ThenAccept(Presses({kPadCircle, kPadCircle, kPadSquare}))), 33);
  EXPECT_EQ(std::string(buffer), thirtyTwo + "A");
  EXPECT_EQ(Run("ab", 4, ThenAccept(Presses({kPadCircle, kPadSquare, kPadCircle}))), 4);
  EXPECT_STREQ(buffer, "abA ");
}

TEST_F(TextInputTest, BoxLayoutMarkerAndBlinkingCursor) {
  FreshScreen();
  // Enough frames to see the cursor bar drawn (frame counter bit 4) and the marker moved.
  std::vector<Step> steps(20);
  steps.push_back({kPadRight, ""});
  steps.push_back({kPadTriangle, ""});
  EXPECT_EQ(Run("BOOT.ELF", 36, steps), -1);
  // 278 x 171 centred, rounded down to even: (180, 138).
  const auto& first = PadScript::logs.at(0);
  EXPECT_TRUE(HasFill(first, {180, 138, 458, 309}, kBackgroundColour));
  EXPECT_TRUE(HasFill(first, {180, 159, 458, 161}, kFrameColour));  // separator bar
  struct At {
    const char* text;
    int x, y;
  } expected[] = {{"BOOT.ELF", 186, 142}, {"A", 195, 170}, {"M", 195 + 12 * 20, 170}, {"N", 195, 186},
                  {"!", 195, 170 + 6 * 16},  {"OK", 195, 288}, {"CANCEL", 441 - 48, 288}};
  for (const At& a : expected) {
    SCOPED_TRACE(a.text);
    const DrawLogEntry* e = FindText(first, a.text);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ((std::array<int, 2>{e->x1, e->y1}), (std::array<int, 2>{a.x, a.y}));
  }
  EXPECT_EQ(Marker(first)->x1, 187);
  EXPECT_EQ(Marker(first)->y1, 170);
  // No cursor bar while bit 4 of the frame counter is clear; frame 16 draws it between
  // BOOT and .ELF (left + 4 + 4 * 8).
  EXPECT_FALSE(HasFill(first, {216, 143, 218, 156}, kHighlightColour));
  EXPECT_TRUE(HasFill(PadScript::logs.at(16), {216, 143, 218, 156}, kHighlightColour));
  const auto help = FindText(first, "\xFF" "0:Use \xFF" "1:BackSpace \xFF" "2:SPACE L1:Left R1:Right START:Enter \xFF" "3:Exit");
  ASSERT_NE(help, nullptr);
  EXPECT_EQ(help->y1, 417);
}

TEST_F(TextInputTest, MarkerOnOkAndCancel) {
  FreshScreen();
  EXPECT_EQ(Run("", 36, Presses({kPadStart, kPadRight, kPadTriangle})), -1);
  // Frame 1 drew the marker on OK (left + 7), frame 3 on CANCEL (9 left of the word).
  EXPECT_EQ(Marker(PadScript::logs.at(1))->x1, 187);
  EXPECT_EQ(Marker(PadScript::logs.at(1))->y1, 288);
  EXPECT_EQ(Marker(PadScript::logs.at(3))->x1, 441 - 48 - 9);
}

TEST_F(TextInputTest, UsbKeyboardTypesEditsAndAccepts) {
  UseKeyboard();
  EXPECT_EQ(Run("BOOT.ELF", 36, PadScript::Typed("X\n")), 9);
  EXPECT_STREQ(buffer, "BOOTX.ELF");

  // Escape sequences: start, right, end, left, delete at the cursor; 0x07 deletes before
  // it; unknown sequences and a NUL byte change nothing; letters are typed, not buttons.
  const std::string edits = std::string("\x1b$Z\x1b)-\x1b'\x07\x1b*\x1b&\x1b?") + '\0' + "as\n";
  EXPECT_EQ(Run("abcd", 36, PadScript::Typed(edits)), 6);
  EXPECT_STREQ(buffer, "Za-bas");

  // The second byte of an escape may come a frame later.
  std::vector<Step> steps = {{0, "\x1b"}, {}, {}, {0, "$q\n"}, {}, {}, {}};
  EXPECT_EQ(Run("end", 36, steps), 4);
  EXPECT_STREQ(buffer, "qend");

  // Bytes beyond the limit are ignored; Escape twice cancels, keeping the text.
  EXPECT_EQ(Run("ab", 5, PadScript::Typed("12345\x1b\x1b")), -1);
  EXPECT_STREQ(buffer, "ab123");
}

TEST_F(TextInputTest, KeyboardIgnoredWhenNotConfigured) {
  ASSERT_EQ(Ps2KbdStart(0, nullptr), 0);
  ASSERT_EQ(PS2KbdInit(), 1);
  CurrentSettings().USBKBD_USED = 0;
  std::vector<Step> steps = {{0, "X\n"}, {kPadTriangle, ""}};
  EXPECT_EQ(Run("BOOT.ELF", 36, steps), -1);
  EXPECT_STREQ(buffer, "BOOT.ELF");
}

}  // namespace
