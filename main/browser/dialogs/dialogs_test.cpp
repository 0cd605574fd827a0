/*
 * Drives the question box and the message box with scripted pad presses, then checks the answers
 * and the logged drawing. AskYesNo returns only once it has an answer, so PadScript::Start must
 * load the presses before the call, and PadScript::logs is read afterwards. ShowMessageBox returns
 * at once, so its test presents the screen itself and reads the log Present gives back. Rectangles
 * are left, top, right, bottom on a 640 x 448 screen, so a centred box has edges that add up to
 * 640 and 448.
 */
#include "main/browser/dialogs/dialogs.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <string>

#include "main/display/language.h"
#include "main/display/text.h"
#include "tests/support/dialog_fixture.h"

namespace {

using DialogTest = DialogFixture;

using Step = PadScript::Step;

// ---------------------------------------------------------------- AskYesNo

TEST_F(DialogTest, QuestionAnswersFollowTheSelectionAndTheButtons) {
  struct Case {
    std::vector<uint16_t> presses;
    int swap;
    int answer;
  } cases[] = {
      {{kPadCircle}, 0, 1},
      {{kPadCross}, 0, -1},
      {{kPadRight, kPadCircle}, 0, -1},             // OK on CANCEL
      {{kPadRight, kPadLeft, kPadCircle}, 0, 1},
      {{kPadRight, kPadRight, kPadCross}, 0, -1},
      {{kPadTriangle, kPadSquare, kPadCircle}, 0, 1},  // other buttons do nothing
      {{kPadCross}, 1, 1},                           // swapped: Cross is OK
      {{kPadCircle}, 1, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "case " << (&c - cases));
    // Set on every pass, so a case never inherits the key order of the one before it.
    swapKeys = c.swap;
    std::vector<Step> steps;
    for (uint16_t b : c.presses) steps.push_back({b, ""});
    PadScript::Start(steps);
    EXPECT_EQ(AskYesNo("Overwrite?"), c.answer);
    // The answer has to come from the listed presses, without the dialog waiting for more.
    EXPECT_FALSE(PadScript::ranOut);
  }
}

// The height is 16 for each line plus 32 for the answer row and margins: 48 for one line, 64 for
// two.
TEST_F(DialogTest, QuestionBoxGeometryShortAndWide) {
  // One short line: the text counts as 96 wide, so the box is 112 x 48, centred.
  PadScript::Start(PadScript::Presses({kPadRight, kPadCircle}));
  EXPECT_EQ(AskYesNo("Hi?"), -1);
  {
    const auto& first = PadScript::logs.at(0);
    EXPECT_TRUE(HasFill(first, {264, 200, 376, 248}, kBackgroundColour));
    EXPECT_TRUE(HasFill(first, {264, 200, 376, 202}, kFrameColour));  // top bar of the frame
    const DrawLogEntry* text = FindText(first, "Hi?");
    ASSERT_NE(text, nullptr);
    // The text starts 8 pixels inside the box: 264 + 8 and 200 + 8.
    EXPECT_EQ((std::array<int, 2>{text->x1, text->y1}), (std::array<int, 2>{272, 208}));
    const DrawLogEntry* ok = FindText(first, "OK");
    const DrawLogEntry* cancel = FindText(first, "CANCEL");
    ASSERT_NE(ok, nullptr);
    ASSERT_NE(cancel, nullptr);
    // OK starts 14 pixels from the left edge (264 + 14 = 278). CANCEL is 48 pixels wide and ends 8
    // before the right edge (376 - 8 - 48 = 320).
    EXPECT_EQ((std::array<int, 4>{ok->x1, ok->y1, cancel->x1, cancel->y1}),
              (std::array<int, 4>{278, 228, 320, 228}));
    ASSERT_NE(Marker(first), nullptr);
    // The marker stands 8 pixels left of the selected answer: 278 - 8 = 270. It is still on OK
    // because the first frame is drawn before Right takes effect.
    EXPECT_EQ(Marker(first)->x1, 270);
    // The mask compares the low 24 bits only.
    EXPECT_EQ(Marker(first)->colour & 0xFFFFFF, kHighlightColour);
    // Both display buffers get the box: the second frame draws it again.
    EXPECT_NE(FindText(PadScript::logs.at(1), "Hi?"), nullptr);
  }

  // Two lines, the wider 30 characters (240 pixels): the answers move apart by
  // (240 - 96) / 4 = 36 from the box edges.
  GsSetVsyncHook(nullptr);
  FreshScreen();
  PadScript::Start(PadScript::Presses({kPadRight, kPadCross}));
  EXPECT_EQ(AskYesNo("First\nA much longer second line here"), -1);
  const auto& after = PadScript::logs.at(1);  // drawn after Right, on the other buffer
  // 240 + 16 = 256 wide, so x runs from (640 - 256) / 2 = 192 to 448.
  EXPECT_TRUE(HasFill(after, {192, 192, 448, 256}, kBackgroundColour));
  ASSERT_NE(FindText(after, "First"), nullptr);
  EXPECT_EQ(FindText(after, "A much longer second line here")->y1, 216);
  EXPECT_EQ(FindText(after, "OK")->x1, 192 + 36 + 14);
  EXPECT_EQ(FindText(after, "CANCEL")->x1, 448 - 36 - 8 - 48);
  EXPECT_EQ(FindText(after, "CANCEL")->y1, 192 + 32 + 12);
  // Right moved the marker, now 8 pixels left of CANCEL.
  EXPECT_EQ(Marker(after)->x1, 448 - 36 - 8 - 48 - 8);
}

// Both buffers have to be erased, or the next flip would bring the question back.
TEST_F(DialogTest, QuestionLeavesTheBoxAreaInBackgroundOnBothBuffers) {
  FreshScreen();
  PadScript::Start(PadScript::Presses({kPadCircle}));
  EXPECT_EQ(AskYesNo("A question\nof two lines"), 1);
  GsSetVsyncHook(nullptr);
  // The screen centre lies inside every centred box.
  EXPECT_EQ(Pixel(320, 224), kBackgroundColour);
  EXPECT_EQ(Pixel(10, 10), 0x112233u);  // outside the box the screen is kept
  PresentScreen();                       // the other buffer
  EXPECT_EQ(Pixel(320, 224), kBackgroundColour);
  EXPECT_EQ(Pixel(10, 10), 0x112233u);
}

TEST_F(DialogTest, LanguageReportIsAskedWithTheQuestionBox) {
  SetLanguageReportHandler(nullptr);
  PadScript::Start(PadScript::Presses({kPadRight, kPadCircle}));
  // The script answers CANCEL, yet the load's own error -6 comes back and not the dialog's -1.
  EXPECT_EQ(LoadLanguageFromText("lang(324, X, \"too far\")\n"), -6);
  const auto& log = PadScript::logs.at(0);
  EXPECT_NE(FindText(log, "LNG loading failed with error_id==-6 and test==7"), nullptr);
  EXPECT_NE(FindText(log, "The latest string index (possibly invalid) was 324"), nullptr);
  EXPECT_NE(FindText(log, "Use either OK or CANCEL to continue (no diff)"), nullptr);
  EXPECT_NE(FindText(log, "CANCEL"), nullptr);
}

// ---------------------------------------------------------------- ShowMessageBox

TEST_F(DialogTest, MessageBoxDrawsCentredAndErasesItsLastArea) {
  // A colour unlike the dialog background makes the filled area stand out in the pixel checks.
  ClearScreen(0x112233);
  ShowMessageBox("Copying...");  // 80 pixels: below 96, so 112 wide; 32 high
  const auto& log = Present();
  EXPECT_TRUE(HasFill(log, {264, 208, 376, 240}, kBackgroundColour));
  const DrawLogEntry* text = FindText(log, "Copying...");
  ASSERT_NE(text, nullptr);
  EXPECT_EQ((std::array<int, 3>{text->x1, text->y1, static_cast<int>(text->colour)}),
            (std::array<int, 3>{272, 216, static_cast<int>(kTextColour)}));

  ClearScreen(0x112233);
  ShowMessageBox("A message of thirteen\nlines: no, two");  // 21 characters: 168 + 16 wide
  const auto& wide = Present();
  // 184 wide and 2 * 16 + 16 = 48 high, centred: x from 228 to 412, y from 200 to 248.
  EXPECT_TRUE(HasFill(wide, {228, 200, 412, 248}, kBackgroundColour));
  EXPECT_EQ(FindText(wide, "lines: no, two")->y1, 224);

  // Repainting removes the box from the screen, so background found at (300, 220) can only come
  // from the erase.
  ClearScreen(0x112233);
  ShowMessageBox(nullptr);
  const auto& erased = Present();
  EXPECT_TRUE(HasFill(erased, {228, 200, 412, 248}, kBackgroundColour));
  EXPECT_EQ(Pixel(300, 220), kBackgroundColour);
  // Column 220 is left of the box edge at 228 and keeps its colour.
  EXPECT_EQ(Pixel(220, 220), 0x112233u);
  ShowMessageBox("");  // the same erase
  EXPECT_TRUE(HasFill(Present(), {228, 200, 412, 248}, kBackgroundColour));
}

}  // namespace
