// EE timer 0 and its interrupt on the model's millisecond clock: the count advances 576
// ticks per millisecond while counting is enabled, and each 16-bit overflow calls the
// installed handler before the count is read (so no overflow is ever missed).
#pragma once

void TimerStandinReset();
