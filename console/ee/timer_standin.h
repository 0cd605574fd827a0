// EE timer 0 and its interrupt on the model's millisecond clock: the count advances 576
// ticks per millisecond while counting is enabled, and each 16-bit overflow calls the
// installed handler before the count is read (so no overflow is ever missed).
#pragma once

#include <cstdint>

void TimerStandinReset();
// How often the count was read since the last reset (tests of busy waits).
uint64_t TimerStandinCountReads();
