// Directory entries of the FTP view: today's date from the console's clock, the
// conversion of a device's status record (both layouts) and the age of an entry.
#include <cstring>

#include "iop/harbor/fs_view.h"
#include "iop/platform/cdvdman.h"
#include "main/platform/io_common.h"

namespace {

// Each nibble holds one decimal digit, so 0x59 gives 5 * 10 + 9 = 59.
int FromBcd(uint8_t value) { return (value >> 4) * 10 + (value & 0x0F); }

// Days since 1 January 1970 on the Gregorian calendar.
long long DaysFromCivil(int year, int month, int day) {
  // January and February count as months 10 and 11 of the year before, which puts a leap day at
  // the very end of the counted year.
  year -= month <= 2 ? 1 : 0;
  const int era = (year >= 0 ? year : year - 399) / 400;
  const int yearOfEra = year - era * 400;
  // With March as month 0, the product yields the days before each month: April gives (153 + 2) /
  // 5 = 31, May (306 + 2) / 5 = 61.
  const int dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
  const int dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
  // An era is 400 years or 146097 days. 1 January 1970 comes to 4 * 146097 + 135080 = 719468, so
  // subtracting that makes it day 0.
  return static_cast<long long>(era) * 146097 + dayOfEra - 719468;
}

bool IsDirectory(uint32_t mode, bool extended) {
  if (extended) return (mode & FIO_S_IFMT) == FIO_S_IFDIR || mode == 0x0100;
  return (mode & FIO_SO_IFMT) == FIO_SO_IFDIR || mode == 0x2F;
}

bool IsLink(uint32_t mode, bool extended) {
  return extended ? (mode & FIO_S_IFMT) == FIO_S_IFLNK : (mode & FIO_SO_IFMT) == FIO_SO_IFLNK;
}

int Permissions(uint32_t mode, bool extended) {
  if (extended) return static_cast<int>(mode & 0777);
  // These two values have no low bits set and would otherwise come out as no permissions at all.
  if (mode == 0x10 || mode == 0x20) return 0777;
  const int bits = static_cast<int>(mode & 7);
  // The one set of three bits is repeated for owner, group and others: 5 becomes 0555.
  return bits << 6 | bits << 3 | bits;
}

}  // namespace

void FsStartEntry(FsEntry* entry) {
  std::memset(entry, 0, sizeof *entry);
  sceCdCLOCK clock{};
  if (sceCdReadClock(&clock) != 0 && clock.stat == 0) {
    entry->second = FromBcd(clock.second);
    entry->minute = FromBcd(clock.minute);
    entry->hour = FromBcd(clock.hour);
    entry->day = FromBcd(clock.day);
    entry->month = FromBcd(clock.month);
    entry->year = FromBcd(clock.year) + 2000;
  } else {
    entry->day = 1;
    entry->month = 1;
    entry->year = 1970;
  }
}

int FsDaysBetween(int fromYear, int fromMonth, int fromDay, int toYear, int toMonth, int toDay) {
  return static_cast<int>(DaysFromCivil(toYear, toMonth, toDay) -
                          DaysFromCivil(fromYear, fromMonth, fromDay));
}

// The entry must come from FsStartEntry: its date is read here as today's, and a directory keeps
// the zero sizes set there.
void FsConvertStatus(const iox_stat_t& stat, bool extended, bool yearsFrom1900, FsEntry* entry) {
  const int todayYear = entry->year;
  const int todayMonth = entry->month;
  const int todayDay = entry->day;
  const uint32_t mode = stat.mode;
  if (IsDirectory(mode, extended)) {
    entry->type = kFsEntryDirectory;
  } else {
    entry->type = IsLink(mode, extended) ? kFsEntryLink : kFsEntryFile;
    entry->sizeLow = stat.size;
    entry->sizeHigh = stat.hisize;
  }
  entry->permissions = Permissions(mode, extended);
  const uint8_t* time = stat.mtime;
  // In the older layout a zero here leaves the clock's date and time in place, so the age comes
  // out as 0.
  if (extended || time[6] != 0) {
    entry->second = time[1];
    entry->minute = time[2];
    entry->hour = time[3];
    entry->day = time[4];
    entry->month = time[5];
    entry->year = (time[6] | time[7] << 8) + (yearsFrom1900 ? 1900 : 0);
  }
  // Today's date had to be saved above because the entry's own date has by now replaced it. A date
  // in the future gives a negative age.
  entry->age = FsDaysBetween(entry->year, entry->month, entry->day, todayYear, todayMonth, todayDay);
}
