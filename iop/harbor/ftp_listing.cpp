/*
 * Turns one directory entry into a line of text in the caller's buffer, either a long line in the
 * style of ls -l or the bare name, with Finish converting snprintf's result into the length really
 * stored.
 */
#include "iop/harbor/ftp_listing.h"

#include <cstdio>

namespace {

constexpr int kRecentDays = 182;

const char* const kMonths[12] = {"Jan ", "Feb ", "Mar ", "Apr ", "May ", "Jun ",
                                 "Jul ", "Aug ", "Sep ", "Oct ", "Nov ", "Dec "};

// snprintf returns the length the whole text would have had, so a cut line is reported as outSize
// - 1: 19 for a 20-byte buffer. A formatting error counts as an empty line.
int Finish(int written, int outSize) {
  if (written < 0) return 0;
  return written < outSize ? written : outSize - 1;
}

}  // namespace

int FormatListLine(const FsEntry& entry, char* out, int outSize) {
  char mode[11];
  mode[0] = entry.type == kFsEntryDirectory ? 'd' : entry.type == kFsEntryLink ? 'l' : '-';
  for (int i = 0; i < 9; ++i)
    mode[1 + i] = (entry.permissions >> (8 - i)) & 1 ? "rwx"[i % 3] : '-';
  mode[10] = '\0';
  const unsigned long long size =
      static_cast<unsigned long long>(entry.sizeHigh) << 32 | entry.sizeLow;
  const char* month = entry.month >= 1 && entry.month <= 12 ? kMonths[entry.month - 1] : kMonths[0];
  char when[16];
  // Ages 0 to 182 show the time. Older entries and those dated in the future (negative age) show
  // the year, whose leading space keeps the column five wide.
  if (entry.age >= 0 && entry.age <= kRecentDays)
    std::snprintf(when, sizeof when, "%02d:%02d", entry.hour, entry.minute);
  else
    std::snprintf(when, sizeof when, " %d", entry.year);
  return Finish(std::snprintf(out, outSize, "%s   1 ps2      ps2 %13llu %s%s%d %s %s\r\n", mode,
                              size, month, entry.day < 10 ? " " : "", entry.day, when, entry.name),
                outSize);
}

int FormatNameLine(const FsEntry& entry, char* out, int outSize) {
  return Finish(std::snprintf(out, outSize, "%s\r\n", entry.name), outSize);
}
