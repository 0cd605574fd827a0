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

// Read mode of the sector reads: retries, spindle control, data pattern.
struct sceCdRMode {
  uint8_t trycount;
  uint8_t spindlctrl;
  uint8_t datapattern;
  uint8_t pad;
};
constexpr int kCdSectorSize = 2048;

// Starts reading sectors (2048 bytes each) of a DVD-video disc; 1 when the read was
// started, 0 when it could not be. sceCdSync(0) waits for it to finish.
int sceCdReadDVDV(uint32_t lsn, uint32_t sectors, void* buffer, sceCdRMode* mode);
int sceCdSync(int mode);
