// The information screens of the built-in commands Debug Info and About KST.
#pragma once

void DebugInfoScreen();
void AboutScreen();
constexpr int kInfoLineSize = 1100;  // a path and its label
// The lines of the Debug Info screen, row by row (an empty text is an empty row).
int DebugInfoLines(char lines[][kInfoLineSize], int maxLines);
