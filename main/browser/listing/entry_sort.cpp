/*
 * Orders listing records with an in-place quicksort over one comparison function. CompareEntries
 * goes from the coarsest key to the finest and returns at the first difference, reading the sort
 * settings from the shared listing state on each call. Those settings must therefore stay
 * unchanged while SortEntries runs.
 */
#include "main/browser/listing/entry_sort.h"

#include <cstring>
#include <utility>

#include "main/browser/listing/file_list.h"

namespace {

unsigned char Folded(unsigned char c) { return c >= 'a' && c <= 'z' ? static_cast<unsigned char>(c - 32) : c; }

// Byte by byte including the terminating NUL, as unsigned bytes.
int CompareTexts(const char* a, const char* b, bool foldCase) {
  for (size_t i = 0;; ++i) {
    unsigned char x = static_cast<unsigned char>(a[i]);
    unsigned char y = static_cast<unsigned char>(b[i]);
    if (foldCase) {
      x = Folded(x);
      y = Folded(y);
    }
    if (x != y) return x < y ? -1 : 1;
    if (x == '\0') return 0;
  }
}

bool IsProgram(const FileEntry& entry) { return HasExtension(entry.name, "ELF"); }

}  // namespace

// Each field is widened before its shift, because shifts of 32 and more do not fit an int. The
// reserved byte is lowest and matters only between otherwise equal stamps.
uint64_t StampValue(const DateTime8& stamp) {
  return static_cast<uint64_t>(stamp.Resv2) | static_cast<uint64_t>(stamp.Sec) << 8 |
         static_cast<uint64_t>(stamp.Min) << 16 | static_cast<uint64_t>(stamp.Hour) << 24 |
         static_cast<uint64_t>(stamp.Day) << 32 | static_cast<uint64_t>(stamp.Month) << 40 |
         static_cast<uint64_t>(stamp.Year) << 48;
}

int CompareEntries(const FileEntry& a, const FileEntry& b) {
  if (listing.sortMode == kSortNone) return 0;
  // Masking leaves only the kind: 0x8427 gives 0x20 and 0x8497 gives 0x10, so other attribute bits
  // do not affect the order.
  const uint16_t kindA = a.stats.AttrFile & (kAttrFolder | kAttrFile);
  const uint16_t kindB = b.stats.AttrFile & (kAttrFolder | kAttrFile);
  if (kindA != kindB) return (a.stats.AttrFile & kAttrFolder) != 0 ? -1 : 1;
  if (!IsFolder(a)) {
    const bool programA = IsProgram(a), programB = IsProgram(b);
    if (programA != programB) return programA ? -1 : 1;
  }
  bool useTitles;
  if (listing.sortMode == kSortTimestamp) {
    if (listing.timesValid) {
      const uint64_t timeA = StampValue(a.stats._Modify), timeB = StampValue(b.stats._Modify);
      if (timeA != timeB) return timeA > timeB ? -1 : 1;  // newest first
    }
    useTitles = listing.showMode == kShowTitles;
  } else {
    useTitles = listing.sortMode == kSortTitle;
  }
  if (useTitles) {
    const bool titledA = a.title[0] != '\0', titledB = b.title[0] != '\0';
    if (titledA != titledB) return titledA ? -1 : 1;
    // Two equal titles give 0; the names are not consulted.
    if (titledA) return CompareTexts(a.title, b.title, false);
  }
  return CompareTexts(a.name, b.name, true);
}

void SortEntries(FileEntry* list, int first, int last) {
  // The second recursion is a loop, so that an already ordered folder (each pass peels
  // off one record) does not nest 2046 calls deep.
  while (first < last) {
    const FileEntry pivot = list[first];
    int m = first;
    // Before each step, list[first+1..m] sorts before the pivot and list[m+1..i-1] does not. Keys
    // 3, 1, 2 end with m = first + 2, and the swap below makes them 2, 1, 3.
    for (int i = first + 1; i <= last; ++i) {
      if (CompareEntries(list[i], pivot) < 0) {
        ++m;
        std::swap(list[m], list[i]);
      }
    }
    std::swap(list[first], list[m]);
    SortEntries(list, first, m - 1);
    first = m + 1;
  }
}
