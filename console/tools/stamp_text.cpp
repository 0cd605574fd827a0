/*
 * Reads the stamp's fields as if they were UTC, takes nine hours off to get the real instant, and
 * formats that in the host's zone.
 */
#include "console/tools/stamp_text.h"

#include <ctime>

namespace {

constexpr int kConsoleZoneSeconds = 9 * 3600;

}  // namespace

std::string ConsoleStampText(const uint8_t t[8]) {
  std::tm console{};
  // Bytes E8 07 give 0x07E8 = 2024, stored as 124.
  console.tm_year = (t[6] | (t[7] << 8)) - 1900;
  console.tm_mon = t[5] - 1;
  console.tm_mday = t[4];
  console.tm_hour = t[3];
  console.tm_min = t[2];
  console.tm_sec = t[1];
  const std::time_t instant = timegm(&console) - kConsoleZoneSeconds;
  std::tm local{};
  char text[32];
  if (localtime_r(&instant, &local) == nullptr ||
      std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local) == 0)
    return "(no valid time)";
  return text;
}
