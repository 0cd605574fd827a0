/*
 * Builds the array of entries the browser shows for a path and keeps the listing state shared with
 * the listers and the sort. An empty path gives the device list and the Misc setting's path gives
 * the command list; both return early, unfiltered and unsorted. Any other path passes through its
 * device lister, the filter, the title reader and the sort, in that order.
 */
#include "main/browser/listing/file_list.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <initializer_list>

#include "main/browser/screen/browser_strings.h"
#include "main/browser/device_io/device_io.h"
#include "main/browser/listing/device_listers.h"
#include "main/browser/listing/entry_sort.h"
#include "main/browser/listing/game_title.h"
#include "main/config/settings.h"
#include "main/display/ui_strings.h"

ListingState listing;

namespace {

struct ModeFilterLabel {
  const char* filter;
  const char* label;
};
// Indexed by browse mode, so the position of a row is its meaning: mode 1 gives "elf" and mode 7
// gives "cnf".
constexpr ModeFilterLabel kModes[] = {
    {"*", "*"},     {"elf", "ELF"}, {"irx", "IRX"}, {"jpg", "JPG"}, {"jpg", "JPG"},
    {"irx", "IRX"}, {"kbd", "KBD"}, {"cnf", "CNF"}, {"*", "*"},     {"", ""},
    {"jpg", "JPG"}, {"irx", "IRX"}, {"lng", "LNG"}, {"fnt", "FNT"}, {"*", "*"},
};
constexpr int kModeCount = sizeof kModes / sizeof kModes[0];

bool StartsWith(const char* text, const char* prefix) {
  return std::strncmp(text, prefix, std::strlen(prefix)) == 0;
}

bool EqualIgnoringCase(const char* a, const char* b) {
  for (; *a != '\0' && *b != '\0'; ++a, ++b)
    if (std::toupper(static_cast<unsigned char>(*a)) != std::toupper(static_cast<unsigned char>(*b))) return false;
  // The loop stops at the end of the shorter text, so only two texts ending together are equal:
  // "EL" against "ELF" compares NUL with "F".
  return *a == *b;
}

void AddFolder(FileEntry* list, int& count, const char* name) {
  FillEntry(list[count++], name, kAttrFolder, 0);
}

int BuildRootList(FileEntry* list, int mode) {
  int count = 0;
  for (const char* device : {"mc0:", "mc1:", "hdd0:", "cdfs:"}) AddFolder(list, count, device);
  if (listing.multiUnit) ProbeUsbMassUnits();
  if (mode != 11) {
    // Until a probe has found a unit, plain "mass:" is offered regardless; afterwards it needs
    // unit 0 to be present.
    if (listing.massUnitChars[0] != 0 || !listing.multiUnit) AddFolder(list, count, "mass:");
    for (int unit = 1; unit < kMassUnitCount; ++unit) {
      if (listing.massUnitChars[unit] == 0) continue;
      char device[8];
      std::snprintf(device, sizeof device, "mass%c:", listing.massUnitChars[unit]);
      AddFolder(list, count, device);
    }
  }
  if (mode == 0 || mode == 10) {
    AddFolder(list, count, "host:");
    if (vmcMounted[0]) AddFolder(list, count, "vmc0:");
    if (vmcMounted[1]) AddFolder(list, count, "vmc1:");
  }
  if (mode == 0 || mode == 1) AddFolder(list, count, UiString(kUiMisc));
  return count;
}

int BuildMiscList(FileEntry* list, int mode) {
  int count = 0;
  AddFolder(list, count, "..");
  if (mode != 0) FillEntry(list[count++], UiString(kUiFileBrowser), kAttrFile, 0);
  // Numbers of UI strings, in the order the commands appear.
  for (int text : {17, 15, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 299, 323})
    FillEntry(list[count++], UiString(text), kAttrFile, 0);
  return count;
}

// Keeps folders and the files with the filter's extension, in their order.
int ApplyFilter(FileEntry* list, int count, const char* filter) {
  // Starts at 1 because slot 0 holds "..", which always stays. As kept never passes i, the entries
  // can be moved down within the same array.
  int kept = 1;
  for (int i = 1; i < count; ++i) {
    if (!IsFolder(list[i]) && !HasExtension(list[i].name, filter)) continue;
    if (kept != i) list[kept] = list[i];
    ++kept;
  }
  return kept;
}

}  // namespace

void ResetListingState() { listing = ListingState{}; }

const char* ModeFilter(int mode) { return mode >= 0 && mode < kModeCount ? kModes[mode].filter : "*"; }
const char* ModeLabel(int mode) { return mode >= 0 && mode < kModeCount ? kModes[mode].label : "*"; }

// Only the text after the last dot counts: "x.elf.txt" has the extension "txt", and a name without
// a dot has none, not even the empty one.
bool HasExtension(const char* name, const char* extension) {
  const char* dot = std::strrchr(name, '.');
  return dot != nullptr && EqualIgnoringCase(dot + 1, extension);
}

bool IsMiscFolder(const char* path) { return std::strcmp(path, CurrentSettings().Misc) == 0; }

int ListFolder(const char* path, FileEntry* entries) {
  if (StartsWith(path, "mc")) return ListMemoryCard(path, entries);
  if (StartsWith(path, "hdd")) return ListPartitionFolder(path, entries, kListerRoom);
  if (StartsWith(path, "mass")) return ListUsbMass(path, entries, kListerRoom);
  if (StartsWith(path, "cdfs")) return ListDisc(path, entries);
  if (StartsWith(path, "host")) return ListHost(path, entries, kListerRoom);
  if (StartsWith(path, "vmc")) return ListCardImage(path, entries, kListerRoom);
  return 0;
}

int BuildFileList(const char* path, const char* filter, FileEntry* list, int mode) {
  // Cleared before anything is listed, so the device and command lists leave both flags false.
  listing.sizesValid = listing.timesValid = false;
  if (path[0] == '\0') return BuildRootList(list, mode);
  if (IsMiscFolder(path)) return BuildMiscList(list, mode);

  int count = 0;
  AddFolder(list, count, "..");
  count += ListFolder(path, list + 1);
  if (std::strcmp(filter, "*") != 0) count = ApplyFilter(list, count, filter);
  // Titles are read after the filter, so dropped files cost no read, and before the sort, which
  // may compare them.
  if (listing.showMode == kShowTitles || listing.sortMode == kSortTitle)
    for (int i = 1; i < count; ++i) ReadGameTitle(path, list[i], list[i].title);
  // The sort sees the array from slot 1, so its last index is count - 2: five entries including
  // ".." sort as 0..3. The partition list keeps the disk's order.
  if (std::strcmp(path, "hdd0:/") != 0 && count > 1) SortEntries(list + 1, 0, count - 2);
  return count;
}
