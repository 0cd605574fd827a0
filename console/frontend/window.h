// The window front end: the presented frame scaled into a resizable window at the
// television's 4:3 aspect, gamepads through SDL's game-controller mapping as pad port 0
// (and 1), the PC keyboard as the console's USB keyboard. Closing the window ends the
// run cleanly.
#pragma once

#include "console/console_model.h"

// RunWindow's result when no window could be opened (no display, SDL refused): the
// program never ran.
constexpr int kWindowNotOpened = -1000;

int RunWindow(ConsoleSettings& settings);
