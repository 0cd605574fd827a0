/*
 * Turns the drive's BCD clock into the card's eight-byte stamp. A successful read refreshes the
 * shared lastTime and callers always get a copy of it, so a failed read repeats the previous
 * stamp.
 */
#include "iop/cardimg/card_clock.h"

#include <cstring>

#include "iop/platform/cdvdman.h"

namespace {

constexpr uint8_t kFallBack[8] = {0, 0, 0, 10, 1, 1, 2008 & 0xFF, 2008 >> 8};
uint8_t lastTime[8] = {0, 0, 0, 10, 1, 1, 2008 & 0xFF, 2008 >> 8};

// Tens sit in the upper four bits: 0x59 gives 5 * 10 + 9 = 59.
uint8_t FromBcd(uint8_t v) { return static_cast<uint8_t>((v >> 4) * 10 + (v & 0x0F)); }

}  // namespace

void CardTimeNow(uint8_t now[8]) {
  sceCdCLOCK clock{};
  if (sceCdReadClock(&clock) == 1) {
    const unsigned year = 2000u + FromBcd(clock.year);
    lastTime[0] = 0;
    lastTime[1] = FromBcd(clock.second);
    lastTime[2] = FromBcd(clock.minute);
    lastTime[3] = FromBcd(clock.hour);
    lastTime[4] = FromBcd(clock.day);
    lastTime[5] = FromBcd(clock.month);
    lastTime[6] = static_cast<uint8_t>(year);
    lastTime[7] = static_cast<uint8_t>(year >> 8);
  }
  std::memcpy(now, lastTime, 8);
}

void CardTimeReset() { std::memcpy(lastTime, kFallBack, 8); }
