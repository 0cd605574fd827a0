/*
 * Measures a file by opening it and seeking to its end, and a folder by listing it and adding up
 * its children through recursion. ShowSize sums the chosen entries, writes the total in B, KB or
 * MB, and for a single entry appends details from its stats. A -1 from any depth cancels the whole
 * total, so a partial sum is not shown as a size.
 */
#include "main/browser/fileops/get_size.h"

#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <vector>

#include "main/browser/fileops/copy_status.h"
#include "main/browser/device_io/device_io.h"
#include "main/browser/listing/entry_listing.h"
#include "main/browser/fileops/fileops_strings.h"
#include "main/browser/fileops/op_paths.h"
#include "main/config/settings.h"
#include "main/display/ui_strings.h"

int64_t EntrySize(const char* folder, const FileEntry& entry) {
  char path[kPathSize];
  JoinOpPath(path, folder, entry.name);
  if (IsFolder(entry)) {
    char inside[kPathSize];
    std::snprintf(inside, sizeof inside, "%s/", path);
    std::vector<FileEntry> entries;
    if (ListEntriesOf(inside, &entries) < 0) return -1;
    int64_t total = 0;
    for (const FileEntry& child : entries) {
      const int64_t part = EntrySize(inside, child);
      if (part < 0) return -1;
      total += part;
    }
    return total;
  }
  // Leaves paths of other devices as they are.
  HostSeparators(path);
  const DevHandle handle = DevOpen(path, FIO_O_RDONLY);
  if (handle < 0) return -1;
  // The offset returned for the end of the file is its length in bytes.
  const int size = DevSeek(handle, 0, FIO_SEEK_END);
  DevClose(handle);
  return size < 0 ? -1 : size;
}

void ShowSize(char* message, size_t size, const char* folder, const FileEntry* entries, int count) {
  int64_t total = 0;
  // The test on total ends the loop at the first entry that fails, keeping the -1.
  for (int i = 0; i < count && total >= 0; ++i) {
    const int64_t part = EntrySize(folder, entries[i]);
    total = part < 0 ? -1 : total + part;
  }
  std::printf("size result = %" PRId64 "\r\n", total);
  if (total < 0) {
    std::snprintf(message, size, "%s", UiString(kUiSizeTestFailed));
    return;
  }
  // 1048575 bytes still print as 1024.0KB, and 1048576 as 1.0MB.
  if (total > 1048575)
    std::snprintf(message, size, "%s = %.1fMB", UiString(kUiSize), total / 1048576.0);
  else if (total < 1024)
    std::snprintf(message, size, "%s = %" PRId64 "B", UiString(kUiSize), total);
  else
    std::snprintf(message, size, "%s = %.1fKB", UiString(kUiSize), total / 1024.0);
  if (count != 1) return;
  const EntryStat& s = entries[0].stats;
  // Each further part is written over the terminator with only the remaining room, so a long
  // message is cut instead of overrunning the buffer.
  const size_t at = std::strlen(message);
  std::snprintf(message + at, size - at, " m=%04X %04d.%02d.%02d %02d:%02d:%02d", s.AttrFile, s._Modify.Year,
                s._Modify.Month, s._Modify.Day, s._Modify.Hour, s._Modify.Min, s._Modify.Sec);
  if (DeviceOfPath(folder) == OpDevice::MemoryCard) {
    const size_t here = std::strlen(message);
    std::snprintf(message + here, size - here, " %s=%d", UiString(kUiMcType), CardTypeOf(folder));
  }
  const size_t end = std::strlen(message);
  std::snprintf(message + end, size - end, " mcTsz=%u", s.FileSizeByte);
}
