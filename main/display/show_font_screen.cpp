/*
 * Draws a 17 x 17 grid, headings in row and column 0 and codes 0 to 255 inside, and shows it
 * twice, the second time one line lower, until a button is pressed each time.
 */
#include "main/display/show_font_screen.h"

#include "main/config/settings.h"
#include "main/display/screen.h"
#include "main/display/skin.h"
#include "main/display/text.h"
#include "main/startup/input.h"

namespace {

constexpr int kCellWidth = 13;
constexpr int kCellHeight = 22;
// 17 cells of 13 plus the closing 3-pixel line make 224; likewise 17 * 22 + 3 = 377.
constexpr int kChartWidth = 224;
constexpr int kChartHeight = 377;
constexpr char kDigits[] = "0123456789ABCDEF";

// Shows the chart on both buffers, then waits for a newly pressed button.
void ShowUntilPress(int yShift) {
  for (int pass = 0;; ++pass) {
    if (pass < 2) DrawFontChart(yShift);
    PresentScreen();
    if (pass < 2) continue;
    WaitPadReady(0, 0);
    if (ReadInput() != 0 && newPress != 0) return;
  }
}

}  // namespace

void DrawFontChart(int yShift) {
  const int x0 = ((screenWidth - kChartWidth) / 2) & ~1;
  // The shift is added after rounding to an even line, so a shift of 1 really reaches the odd
  // lines.
  const int y0 = (((screenHeight - kChartHeight) / 2) & ~1) + yShift;
  const uint64_t lines = GuiColour(2), glyphs = GuiColour(4);
  FillRect(GuiColour(1), x0, y0, x0 + kChartWidth - 1, y0 + kChartHeight - 1);
  FillRect(lines, x0, y0, x0 + 2, y0 + kChartHeight - 1);
  for (int k = 0; k <= 16; ++k)
    FillRect(lines, x0 + kCellWidth * k + 13, y0, x0 + kCellWidth * k + 15, y0 + kChartHeight - 1);
  for (int j = 0; j <= 17; ++j)
    FillRect(lines, x0, y0 + kCellHeight * j, x0 + kChartWidth - 1, y0 + kCellHeight * j + 2);
  for (int j = 0; j <= 16; ++j) {
    for (int k = 0; k <= 16; ++k) {
      // For example, j = 5 and k = 2 give 16 * 4 + 1 = 65, the letter A under headings 4 and 1.
      int code;
      if (j == 0)
        code = k == 0 ? '\\' : kDigits[k - 1];
      else
        code = k == 0 ? kDigits[j - 1] : 16 * (j - 1) + (k - 1);
      DrawGlyph(code, x0 + kCellWidth * k + 4, y0 + kCellHeight * j + 5, glyphs);
    }
  }
}

void ShowFontScreen() {
  ShowUntilPress(0);
  ShowUntilPress(1);
  if (CurrentSettings().GUI_SKIN_FILE[0] != '\0') SelectGuiSkin();
}
