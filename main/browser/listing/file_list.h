// Turning a browser path into the entries the browser shows: the device root list, the
// MISC command list and the folder listing of every device, with the extension filter,
// game titles and sorting. Also the listing state the browser screen reads.
#pragma once

#include <cstdint>

#include "main/browser/listing/file_entry.h"

// "Show Content as" and "Sort Content by" values.
constexpr int kShowFilename = 0;
constexpr int kShowDetails = 1;
constexpr int kShowTitles = 2;
constexpr int kSortNone = 0;
constexpr int kSortFilename = 1;
constexpr int kSortTitle = 2;
constexpr int kSortTimestamp = 3;

constexpr int kMassUnitCount = 10;
constexpr int64_t kMassProbeIntervalMillis = 5000;

struct ListingState {
  int showMode = kShowDetails;
  int sortMode = kSortFilename;
  bool sizesValid = false;  // the last listing delivered sizes
  bool timesValid = false;  // the last listing delivered time stamps
  // The digit of each present USB mass unit, else 0.
  char massUnitChars[kMassUnitCount] = {'0'};
  bool multiUnit = false;        // a probe found a unit
  int64_t lastProbeTime = 0;     // of the last successful probe (ms)
  bool hostProbed = false;
  bool hostProgramList = false;  // "host:elflist.txt" opened at the last probe
};
extern ListingState listing;

// Back to the start values (program start, tests).
void ResetListingState();

// The extension filter and the help-line label of a browse mode ("elf" / "ELF").
const char* ModeFilter(int mode);
const char* ModeLabel(int mode);

// Fills list (kFileListSize entries) for path; the number of entries. filter is "*" for
// all files, else the extension files must have (folders always pass).
int BuildFileList(const char* path, const char* filter, FileEntry* list, int mode);
// The device lister for the path's prefix, filling entries (room kListerRoom); a count.
int ListFolder(const char* path, FileEntry* entries);
// Whether a file name has the extension (compared without letter case).
bool HasExtension(const char* name, const char* extension);
// Whether the path is the MISC pseudo-folder (the value of the Misc setting).
bool IsMiscFolder(const char* path);
