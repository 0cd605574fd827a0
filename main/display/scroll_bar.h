// The scroll bar of a long list at the right edge of the frame.
#pragma once

// Draws the bar in the second GUI colour when count exceeds rowsShown: a frame from
// (screenWidth - 40, frameTopY) to (screenWidth - 16, frameBottomY) and a thumb from
// listTopY + D(first) - 4 to listTopY + D(first + rowsShown) - 4, where
// D(n) = (listBottomY - listTopY + 8) * n / count.
void DrawScrollBar(int first, int rowsShown, int count);
