// The input layer's part of the start-up: the OK/Cancel swap, the clock, both pads and
// the keyboard.
#include "main/startup/input.h"
#include "main/startup/modules.h"
#include "main/startup/startup_hooks.h"
#include "main/startup/timer.h"

void SetSwapKeys(bool swapped) { swapKeys = swapped ? 1 : 0; }

void StartInputForStartup() {
  TimerStart();
  SetupPads();
  startKbd();
  TimerStart();  // every countdown measures from this second start
}
