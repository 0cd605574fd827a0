// "Now" for the card's time stamps, from the disc drive's real-time clock.
#pragma once

#include <cstdint>

// DateTime8: reserved, second, minute, hour, day, month, year (u16 LE). When the clock
// cannot be read the last time read is used; before any read, 2008-01-01 10:00:00.
void CardTimeNow(uint8_t now[8]);
// Forgets the last time read (tests).
void CardTimeReset();
