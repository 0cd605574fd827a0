// The disc drive's services that IOP modules use: the real-time clock (binary-coded
// decimal, the console's local time) and sector reads.
#pragma once

#include <cstdint>

struct sceCdCLOCK {
  uint8_t stat;
  uint8_t second;
  uint8_t minute;
  uint8_t hour;
  uint8_t pad;
  uint8_t day;
  uint8_t month;
  uint8_t year;  // two digits, 20xx
};

// 1 on success, 0 when the clock cannot be read.
int sceCdReadClock(sceCdCLOCK* clock);
