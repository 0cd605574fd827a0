// The window's key that ends the run (see end_request.h for what happens then).
#pragma once

#include <SDL.h>

// Ctrl+Q (either Ctrl key, no Alt).
inline bool IsQuitKey(const SDL_Keysym& key) {
  return key.scancode == SDL_SCANCODE_Q && (key.mod & KMOD_CTRL) != 0 && (key.mod & KMOD_ALT) == 0;
}
