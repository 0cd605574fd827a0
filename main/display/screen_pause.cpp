/*
 * Presents frames until a deadline fixed at entry; zero or negative milliseconds present none.
 */
#include "main/display/screen_pause.h"

#include <cstdint>

#include "main/display/screen.h"
#include "main/startup/input.h"
#include "main/startup/timer.h"

void PauseMillis(int milliseconds) {
  const int64_t end = TimerNow() + milliseconds;
  while (TimerNow() < end) {
    ReadPads();
    PresentScreen();
  }
  newPress = 0;
}
