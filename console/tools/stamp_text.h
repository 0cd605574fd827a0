// Console time stamps as the tools print them.
#pragma once

#include <cstdint>
#include <string>

// A memory-card or partition file system stamp (8 bytes: unused, seconds, minutes, hours,
// day, month, year low, year high), kept in Japan time (UTC+9), as "YYYY-MM-DD HH:MM:SS"
// in the host's own time zone (TZ), as other programs show file times.
std::string ConsoleStampText(const uint8_t stamp[8]);
// The same stamp as seconds since 1970 (UTC), and a UTC instant as a stamp.
int64_t ConsoleStampUtcSeconds(const uint8_t stamp[8]);
void ConsoleStampOfUtc(int64_t utcSeconds, uint8_t stamp[8]);
