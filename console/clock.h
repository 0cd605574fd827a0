// The model's time: one millisecond clock for everything (real, or virtual when the
// headless runner drives it) and the console's real-time clock, which keeps Japan
// standard time (UTC+9) as a console's clock does.
#pragma once

#include <cstdint>

uint64_t ConsoleMillis();
void ConsoleUseVirtualClock(bool on);
bool ConsoleClockIsVirtual();
void ConsoleAdvanceClock(uint64_t milliseconds);  // virtual clock only
void ConsoleSleepMillis(uint64_t milliseconds);   // advances a virtual clock instead

// The real-time clock. By default it follows the host's time; tests can pin it to a UTC
// time in seconds, or make it unreadable.
void ConsolePinRtc(int64_t utcSeconds);
void ConsoleFollowHostRtc();
void ConsoleSetRtcReadable(bool readable);
// Broken-down Japan time of a UTC instant (used for host file times and the RTC).
struct ConsoleDateTime {
  int year, month, day, hour, minute, second;
};
ConsoleDateTime ConsoleJapanTime(int64_t utcSeconds);
int64_t ConsoleRtcUtcSeconds();
