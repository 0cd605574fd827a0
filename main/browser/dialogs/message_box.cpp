// The non-interactive message box and the erasing of the last one drawn.
#include <string>
#include <vector>

#include "main/browser/dialogs/dialog_box.h"
#include "main/browser/dialogs/dialogs.h"

namespace {

// 112 is 96 plus the 16 pixels of margin, so both width rules agree for a line of exactly 96.
constexpr int kNarrowLine = 96;
constexpr int kNarrowBoxWidth = 112;

// Kept between calls for the erase. The flag stays set once a box is drawn, so repeated erases
// fill the same area again.
DialogRect lastBox{0, 0, 0, 0};
bool lastBoxDrawn = false;

}  // namespace

void ShowMessageBox(const char* message) {
  if (message == nullptr || message[0] == '\0') {
    if (lastBoxDrawn) EraseDialogRect(lastBox);
    return;
  }
  const std::vector<std::string> lines = SplitMessageLines(message);
  const int widest = WidestLineWidth(lines);
  const int width = widest < kNarrowLine ? kNarrowBoxWidth : widest + 16;
  lastBox = CentredRect(width, static_cast<int>(lines.size()) * 16 + 16);
  lastBoxDrawn = true;
  DrawDialogPanel(lastBox);
  DrawDialogLines(lines, lastBox.x1 + 8, lastBox.y1 + 8);
}
