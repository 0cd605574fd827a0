// The OK/CANCEL question box.
#include <string>
#include <vector>

#include "main/browser/dialogs/dialog_box.h"
#include "main/browser/dialogs/dialogs.h"
#include "main/display/screen.h"
#include "main/display/text.h"
#include "main/display/ui_strings.h"
#include "main/startup/input.h"

namespace {

// Narrower messages still get a box this wide, so that both answers fit side by side.
constexpr int kMinTextWidth = 96;

struct Question {
  std::vector<std::string> lines;
  DialogRect box;
  int gap;  // spreads the two answers apart on wide boxes
};

Question LayOut(const char* message) {
  Question q;
  q.lines = SplitMessageLines(message);
  int width = WidestLineWidth(q.lines);
  if (width < kMinTextWidth) width = kMinTextWidth;
  const int count = static_cast<int>(q.lines.size());
  q.box = CentredRect(width + 16, count * 16 + 32);
  q.gap = (width - kMinTextWidth) / 4;
  return q;
}

void Draw(const Question& q, bool okSelected) {
  const DialogRect& box = q.box;
  DrawDialogPanel(box);
  DrawDialogLines(q.lines, box.x1 + 8, box.y1 + 8);
  const int y = box.y1 + static_cast<int>(q.lines.size()) * 16 + 12;
  const char* cancel = UiString(kUiDialogCancel);
  const int okX = box.x1 + q.gap + 14;
  // PrintText with false as its last argument only measures, so the word can be placed to end gap
  // + 8 pixels before the right edge.
  const int cancelX = box.x2 - q.gap - 8 - (PrintText(cancel, 0, 0, 0, false));
  PrintText(UiString(kUiDialogOk), okX, y, GuiColour(4), true);
  PrintText(cancel, cancelX, y, GuiColour(4), true);
  DrawGlyph(kGlyphCursor, (okSelected ? okX : cancelX) - 8, y, GuiColour(3));
}

}  // namespace

// Returns 1 for OK and -1 for cancel, never 0, which means undecided inside the loop. If several
// buttons arrive together, left and right win over cancel, and cancel over OK.
int AskYesNo(const char* message) {
  const Question q = LayOut(message);
  bool okSelected = true;
  int redraw = 2;  // this frame and the next: both display buffers show the box
  int answer = 0;
  while (answer == 0) {
    const uint32_t pressed = ReadDialogButtons(true);
    if (pressed != 0) {
      if (pressed & kButtonLeft) {
        okSelected = true;
      } else if (pressed & kButtonRight) {
        okSelected = false;
      } else if (pressed & CancelButton()) {
        answer = -1;
      } else if (pressed & OkButton()) {
        answer = okSelected ? 1 : -1;
      }
      redraw = 2;
    }
    if (answer == 0 && redraw > 0) {
      Draw(q, okSelected);
      --redraw;
    }
    if (answer == 0) PresentScreen();
  }
  // Erased twice with a frame change after each, so the box is gone from both display buffers.
  for (int buffer = 0; buffer < 2; ++buffer) {
    EraseDialogRect(q.box);
    PresentScreen();
  }
  return answer;
}
