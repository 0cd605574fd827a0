// The display's part of the start-up: screen, fonts, language and skin.
#pragma once

// Sets up the screen for tvMode (1 NTSC, 2 PAL), installs the built-in font, loads the
// language file and FONT_FILE, selects the GUI skin when one is set, loads the skin and
// clears the screen.
void StartupDisplay(int tvMode);
