// The millisecond clock every timer of the system measures with: EE timer 0 counting at
// the bus clock / 256 (576 ticks per millisecond), its overflows counted by an interrupt.
#pragma once

#include <cstdint>

void TimerStart();
// Milliseconds since TimerStart: ticks / 576 in single precision, truncated.
int64_t TimerNow();
void TimerStop();
