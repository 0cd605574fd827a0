// The ShowFont screen: the current font as a chart of 16 x 16 codes with row and
// column headings.
#pragma once

void ShowFontScreen();
// Draws the chart once with its top at y0 + yShift.
void DrawFontChart(int yShift);
