/*
 * Maps the visible rows of a list onto a thumb inside a frame, drawing nothing when the whole list
 * fits.
 */
#include "main/display/scroll_bar.h"

#include "main/display/screen.h"

void DrawScrollBar(int first, int rowsShown, int count) {
  if (count <= rowsShown || count <= 0) return;
  const uint64_t colour = GuiColour(2);
  const long long span = listBottomY - listTopY + 8;
  // Multiplying in 64 bits before dividing avoids int overflow in long lists.
  const auto offset = [&](long long n) { return static_cast<int>(span * n / count); };
  DrawFrame(screenWidth - 40, frameTopY, screenWidth - 16, frameBottomY, colour);
  FillRect(colour, screenWidth - 34, listTopY + offset(first) - 4, screenWidth - 22,
           listTopY + offset(first + rowsShown) - 4);
}
