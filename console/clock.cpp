/*
 * Answers time questions from a few atomics that the setters below change. Elapsed time comes from
 * the host's steady clock, counted from process start, or from a counter that moves when
 * ConsoleAdvanceClock or ConsoleSleepMillis adds to it. The date is separate: a pinned second or
 * the host's time, shifted to Japan time and handed out by sceCdReadClock in BCD.
 */
#include "console/clock.h"

#include <atomic>
#include <chrono>
#include <ctime>
#include <thread>

#include "iop/platform/cdvdman.h"

namespace {

std::atomic<bool> virtualClock{false};
std::atomic<uint64_t> virtualMillis{0};
std::atomic<bool> rtcPinned{false};
std::atomic<int64_t> rtcPinnedSeconds{0};
std::atomic<bool> rtcReadable{true};

const auto processStart = std::chrono::steady_clock::now();

// One decimal digit per half byte, for 0 to 99: 59 becomes 0x59.
uint8_t Bcd(int value) { return static_cast<uint8_t>(((value / 10) << 4) | (value % 10)); }

}  // namespace

uint64_t ConsoleMillis() {
  if (virtualClock) return virtualMillis;
  return static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                   std::chrono::steady_clock::now() - processStart)
                                   .count());
}

void ConsoleUseVirtualClock(bool on) {
  // Starts the counter at the present reading, so time does not jump on the switch. Switching on
  // twice keeps the counter.
  if (on && !virtualClock) virtualMillis = ConsoleMillis();
  virtualClock = on;
}

bool ConsoleClockIsVirtual() { return virtualClock; }

void ConsoleAdvanceClock(uint64_t milliseconds) {
  if (virtualClock) virtualMillis += milliseconds;
}

void ConsoleSleepMillis(uint64_t milliseconds) {
  if (virtualClock) {
    virtualMillis += milliseconds;
    return;
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

void ConsolePinRtc(int64_t utcSeconds) {
  // Stored before the flag, so a reader that sees the clock pinned finds the seconds in place.
  rtcPinnedSeconds = utcSeconds;
  rtcPinned = true;
}

void ConsoleFollowHostRtc() { rtcPinned = false; }

void ConsoleSetRtcReadable(bool readable) { rtcReadable = readable; }

int64_t ConsoleRtcUtcSeconds() {
  if (rtcPinned) return rtcPinnedSeconds;
  return static_cast<int64_t>(std::time(nullptr));
}

ConsoleDateTime ConsoleJapanTime(int64_t utcSeconds) {
  // Adding nine hours and using gmtime_r keeps the host's time zone out: 20:00 UTC gives 05:00 the
  // next day.
  const std::time_t japan = static_cast<std::time_t>(utcSeconds + 9 * 3600);
  std::tm parts{};
  gmtime_r(&japan, &parts);
  return {parts.tm_year + 1900, parts.tm_mon + 1, parts.tm_mday,
          parts.tm_hour,        parts.tm_min,     parts.tm_sec};
}

int sceCdReadClock(sceCdCLOCK* clock) {
  if (!rtcReadable || clock == nullptr) return 0;
  const ConsoleDateTime now = ConsoleJapanTime(ConsoleRtcUtcSeconds());
  clock->stat = 0;
  clock->second = Bcd(now.second);
  clock->minute = Bcd(now.minute);
  clock->hour = Bcd(now.hour);
  clock->pad = 0;
  clock->day = Bcd(now.day);
  clock->month = Bcd(now.month);
  clock->year = Bcd(now.year % 100);
  return 1;
}
