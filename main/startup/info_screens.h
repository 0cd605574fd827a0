// The information screens of the built-in commands Debug Info and About KST.
#pragma once

void DebugInfoScreen();
void AboutScreen();
// The lines of the Debug Info screen, row by row (an empty text is an empty row).
int DebugInfoLines(char lines[][1100], int maxLines);
