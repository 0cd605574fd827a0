// One listed entry of the browser: its name, its game title and its status in the
// memory-card directory-record layout, so that memory-card listings are copied into it
// unchanged. The browser, the clipboard, the listers and the file operations share it.
#pragma once

#include <cstdint>

#include "main/platform/libmc.h"

// A time stamp: byte 0 reserved, then second, minute, hour, day, month, then the year as
// a little-endian 16-bit number. Read as one little-endian 64-bit number, later times
// compare greater.
using DateTime8 = sceMcStDateTime;
// The status record (64 bytes): created, modified, size, attribute word, reserved words,
// and the name again cut at 32 bytes.
using EntryStat = sceMcTblGetDir;

struct FileEntry {
  char name[256];   // NUL-terminated, no trailing "/"
  char title[128];  // game title; at most 64 bytes are ever filled
  EntryStat stats;
};
static_assert(sizeof(FileEntry) == 448);

constexpr int kFileListSize = 2048;
constexpr int kListerRoom = 2046;  // a device lister never returns more entries

// Attribute bits the browser tests, and the words listers of other devices synthesise.
constexpr uint16_t kAttrFolder = 0x0020;
constexpr uint16_t kAttrFile = 0x0010;
constexpr uint16_t kSynthFolderAttr = 0x8427;
constexpr uint16_t kSynthFileAttr = 0x8497;

inline bool IsFolder(const FileEntry& entry) { return (entry.stats.AttrFile & kAttrFolder) != 0; }
