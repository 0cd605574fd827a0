// Keeps the picture on screen for a while (the pause after an editor or viewer message).
#pragma once

// Presents frames for the given milliseconds of the millisecond clock, reading the pads
// meanwhile so that presses made during the pause do not act afterwards. Both display
// buffers should hold the picture to keep (a message is shown twice before a pause).
void PauseMillis(int milliseconds);
