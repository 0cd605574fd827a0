// The path pad: thirty favourite folder paths kept in the settings (PathPad[NN]).
#pragma once

// Shows the pad for the folder on screen; the chosen entry's text (possibly empty), or
// nullptr when the user left with Triangle.
const char* PathPadScreen(const char* currentPath);
