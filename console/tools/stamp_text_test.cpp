// Console stamps (Japan time) to and from host instants.
#include "console/tools/stamp_text.h"

#include <gtest/gtest.h>

namespace {

struct StampCase {
  int64_t utc;
  uint8_t stamp[8];  // unused, second, minute, hour, day, month, year (LE)
};

// Worked out by hand: Japan is UTC+9 all year, so the stamp is 9 hours ahead, across a
// day, a year and a leap day.
const StampCase kCases[] = {
    {1577934245, {0, 5, 4, 12, 2, 1, 0xE4, 0x07}},      // 2020-01-02 03:04:05 UTC → 12:04:05
    {1577804400, {0, 0, 0, 0, 1, 1, 0xE4, 0x07}},       // 2019-12-31 15:00:00 UTC → 2020-01-01 00:00
    {1582995599, {0, 59, 59, 1, 1, 3, 0xE4, 0x07}},     // 2020-02-29 16:59:59 UTC → 03-01 01:59:59
    {0, {0, 0, 0, 9, 1, 1, 0xB2, 0x07}},                // 1970-01-01 00:00 UTC → 09:00
};

TEST(ConsoleStamp, JapanTimeBothWays) {
  for (const StampCase& c : kCases) {
    uint8_t made[8];
    ConsoleStampOfUtc(c.utc, made);
    EXPECT_EQ(std::vector<uint8_t>(made, made + 8), std::vector<uint8_t>(c.stamp, c.stamp + 8)) << c.utc;
    EXPECT_EQ(ConsoleStampUtcSeconds(c.stamp), c.utc);
  }
}

}  // namespace
