// The long and short listing lines, and the directory entries they are made from.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "iop/harbor/fs_view.h"
#include "iop/harbor/ftp_listing.h"
#include "main/platform/io_common.h"

namespace {

// Splits the 64-bit size into the two 32-bit halves an entry holds. The age is in days and is
// given freely, not worked out from the date.
FsEntry Entry(const char* name, int type, int permissions, unsigned long long size, int year,
              int month, int day, int hour, int minute, int age) {
  FsEntry e{};
  std::strcpy(e.name, name);
  e.type = type;
  e.permissions = permissions;
  e.sizeLow = static_cast<uint32_t>(size);
  e.sizeHigh = static_cast<uint32_t>(size >> 32);
  e.year = year;
  e.month = month;
  e.day = day;
  e.hour = hour;
  e.minute = minute;
  e.age = age;
  return e;
}

// The string is built from the returned length, so a wrong length fails the comparison just as
// wrong text does.
std::string ListLine(const FsEntry& e) {
  char line[600];
  const int length = FormatListLine(e, line, sizeof line);
  return std::string(line, length);
}

// The age, not the date, decides between time and year: 182 days still shows 23:59, while 183 days
// and the future date at -2000 show the year. Month 13 is printed as Jan. A 17-digit size pushes
// the name to the right instead of being cut.
TEST(FtpListingTest, LongLines) {
  const struct {
    FsEntry entry;
    const char* line;
  } cases[] = {
      {Entry("FILE.TXT", kFsEntryFile, 0666, 1234, 2024, 3, 7, 14, 2, 10),
       "-rw-rw-rw-   1 ps2      ps2          1234 Mar  7 14:02 FILE.TXT\r\n"},
      {Entry("SAVES", kFsEntryDirectory, 0755, 0, 2019, 12, 25, 9, 5, 1800),
       "drwxr-xr-x   1 ps2      ps2             0 Dec 25  2019 SAVES\r\n"},
      {Entry("LINK", kFsEntryLink, 0001, 5, 2031, 1, 10, 0, 0, -2000),
       "l--------x   1 ps2      ps2             5 Jan 10  2031 LINK\r\n"},
      {Entry("OLD", kFsEntryFile, 0400, 0, 2024, 13, 1, 0, 0, 183),
       "-r--------   1 ps2      ps2             0 Jan  1  2024 OLD\r\n"},
      {Entry("EDGE", kFsEntryFile, 0, 0, 2024, 6, 30, 23, 59, 182),
       "----------   1 ps2      ps2             0 Jun 30 23:59 EDGE\r\n"},
      {Entry("BIG.ISO", kFsEntryFile, 0644, 12345678901234567ull, 2024, 2, 29, 8, 0, 0),
       "-rw-r--r--   1 ps2      ps2 12345678901234567 Feb 29 08:00 BIG.ISO\r\n"},
  };
  for (const auto& c : cases) EXPECT_EQ(ListLine(c.entry), c.line);
  char name[32];
  // Eight characters of name plus CR LF make 10.
  EXPECT_EQ(FormatNameLine(cases[0].entry, name, sizeof name), 10);
  EXPECT_STREQ(name, "FILE.TXT\r\n");
}

// A 20-byte buffer takes 19 characters and the NUL. The result must count what was written, not
// what the full line would need, because callers use it as the number of bytes held.
TEST(FtpListingTest, LongLineIsCutToItsBuffer) {
  char line[20];
  EXPECT_EQ(FormatListLine(Entry("X", kFsEntryFile, 0, 0, 2024, 1, 1, 0, 0, 0), line, sizeof line), 19);
  EXPECT_EQ(line[19], '\0');
}

// The year is stored low byte first in the last two bytes: 2024 (0x07E8) becomes 0xE8, 0x07, while
// 2048 (0x0800) has a zero low byte, which one of the cases below relies on.
iox_stat_t Status(uint32_t mode, uint32_t size, uint32_t hisize, int year, int month, int day) {
  iox_stat_t s{};
  s.mode = mode;
  s.size = size;
  s.hisize = hisize;
  const uint8_t time[8] = {0, 30, 15, 10, static_cast<uint8_t>(day), static_cast<uint8_t>(month),
                           static_cast<uint8_t>(year & 0xFF), static_cast<uint8_t>(year >> 8)};
  std::memcpy(s.mtime, time, sizeof time);
  return s;
}

// In the extended layout the low nine mode bits are the permissions, so 0x21ED gives 0755. In the
// other layout 0x0A gives 0222, and 0x10, with its low three bits clear, still gives 0777.
// Directories come out with size 0 even where the status carries 100 or 99.
TEST(FtpListingTest, StatusConversionOfBothLayouts) {
  const struct {
    iox_stat_t stat;
    bool extended;
    bool yearsFrom1900;
    int type, permissions;
    uint32_t sizeLow, sizeHigh;
    int year, day, age;
  } cases[] = {
      {Status(0x21ED, 100, 2, 2024, 5, 1), true, false, kFsEntryFile, 0755, 100, 2, 2024, 1, 62},
      {Status(0x11FF, 100, 0, 2024, 7, 2), true, false, kFsEntryDirectory, 0777, 0, 0, 2024, 2, 0},
      {Status(0x0100, 99, 0, 2024, 7, 3), true, false, kFsEntryDirectory, 0400, 0, 0, 2024, 3, -1},
      {Status(0x41A4, 7, 0, 2024, 7, 2), true, false, kFsEntryLink, 0644, 7, 0, 2024, 2, 0},
      {Status(0x2F, 0, 0, 2024, 7, 2), false, false, kFsEntryDirectory, 0777, 0, 0, 2024, 2, 0},
      {Status(0x10, 5, 0, 2024, 7, 2), false, false, kFsEntryFile, 0777, 5, 0, 2024, 2, 0},
      {Status(0x8497, 5, 0, 2024, 7, 2), false, false, kFsEntryFile, 0777, 5, 0, 2024, 2, 0},
      {Status(0x0A, 5, 0, 2024, 7, 2), false, false, kFsEntryLink, 0222, 5, 0, 2024, 2, 0},
      // Year 2048 has a zero low byte: an older device's date is then today's.
      {Status(0x8427, 0, 0, 2048, 1, 9), false, false, kFsEntryDirectory, 0777, 0, 0, 2024, 2, 0},
      // The network host counts from 1900: 124 is 2024, 148 (2048) is no zero byte.
      {Status(0x10, 5, 0, 124, 6, 30), false, true, kFsEntryFile, 0777, 5, 0, 2024, 30, 2},
      {Status(0x10, 5, 0, 148, 7, 2), false, true, kFsEntryFile, 0777, 5, 0, 2048, 2, -8766},
  };
  for (const auto& c : cases) {
    FsEntry e{};
    // The entry goes in holding today's date, which the conversion uses as the reference for the
    // age and then replaces with the file's date. From 1 May to 2 July is 62 days; 3 July gives
    // -1. A status without a usable year leaves today's date standing, hence age 0.
    e.year = 2024;  // today: 2 July 2024
    e.month = 7;
    e.day = 2;
    FsConvertStatus(c.stat, c.extended, c.yearsFrom1900, &e);
    SCOPED_TRACE(c.stat.mode);
    EXPECT_EQ(e.type, c.type);
    EXPECT_EQ(e.permissions, c.permissions);
    EXPECT_EQ(e.sizeLow, c.sizeLow);
    EXPECT_EQ(e.sizeHigh, c.sizeHigh);
    EXPECT_EQ(e.year, c.year);
    EXPECT_EQ(e.day, c.day);
    EXPECT_EQ(e.age, c.age);
  }
}

// 2024 has a 29 February and 2023 has none. 2000 is a leap year because 400 divides it, while
// 1900, divisible by 100 only, has 365 days. Dates in reverse order give a negative count.
TEST(FtpListingTest, DaysBetweenDatesOnTheGregorianCalendar) {
  EXPECT_EQ(FsDaysBetween(2024, 2, 28, 2024, 3, 1), 2);
  EXPECT_EQ(FsDaysBetween(2023, 2, 28, 2023, 3, 1), 1);
  EXPECT_EQ(FsDaysBetween(2000, 1, 1, 2001, 1, 1), 366);
  EXPECT_EQ(FsDaysBetween(1900, 1, 1, 1901, 1, 1), 365);
  EXPECT_EQ(FsDaysBetween(1970, 1, 1, 2024, 1, 1), 19723);
  EXPECT_EQ(FsDaysBetween(2024, 1, 2, 2024, 1, 1), -1);
}

}  // namespace
