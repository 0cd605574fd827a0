/*
 * Converts between the console's 8-byte stamps and UTC seconds. The text form goes through UTC
 * too, and the host's time zone enters only in that last step.
 */
#include "console/tools/stamp_text.h"

#include <ctime>

#include "console/clock.h"

namespace {

constexpr int kConsoleZoneSeconds = 9 * 3600;

}  // namespace

// The year is stored low byte first: 0xE4, 0x07 is 0x07E4, or 2020. timegm reads the fields as if
// they were UTC, so nine hours come off afterwards: 12:04:05 becomes 03:04:05 UTC. Fields out of
// range are carried over by timegm, not refused.
int64_t ConsoleStampUtcSeconds(const uint8_t t[8]) {
  std::tm console{};
  console.tm_year = (t[6] | (t[7] << 8)) - 1900;
  console.tm_mon = t[5] - 1;
  console.tm_mday = t[4];
  console.tm_hour = t[3];
  console.tm_min = t[2];
  console.tm_sec = t[1];
  return static_cast<int64_t>(timegm(&console)) - kConsoleZoneSeconds;
}

void ConsoleStampOfUtc(int64_t utcSeconds, uint8_t stamp[8]) {
  const ConsoleDateTime japan = ConsoleJapanTime(utcSeconds);
  stamp[0] = 0;
  stamp[1] = static_cast<uint8_t>(japan.second);
  stamp[2] = static_cast<uint8_t>(japan.minute);
  stamp[3] = static_cast<uint8_t>(japan.hour);
  stamp[4] = static_cast<uint8_t>(japan.day);
  stamp[5] = static_cast<uint8_t>(japan.month);
  stamp[6] = static_cast<uint8_t>(japan.year & 0xFF);
  stamp[7] = static_cast<uint8_t>(japan.year >> 8);
}

std::string ConsoleStampText(const uint8_t t[8]) {
  const std::time_t instant = static_cast<std::time_t>(ConsoleStampUtcSeconds(t));
  std::tm local{};
  char text[32];
  // The fallback text covers both an instant that localtime_r cannot convert and a result that
  // does not fit the buffer.
  if (localtime_r(&instant, &local) == nullptr ||
      std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local) == 0)
    return "(no valid time)";
  return text;
}
