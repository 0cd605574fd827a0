// Game titles of memory-card saves: from a save folder's icon.sys, from the icon.sys
// member of a save archive (.psu and the other formats), or from the header of a PS1
// save file.
#pragma once

#include <cstdint>

#include "main/browser/listing/file_entry.h"

constexpr int kTitleBytes = 64;

// Where a title reader takes its bytes from: read(context, buffer, length) gives the
// bytes read (0 at the end, negative on failure) and skip(context, count) moves forward,
// 0 or negative. size is the whole file's size.
struct TitleSource {
  void* context;
  int (*read)(void* context, void* buffer, int length);
  int (*skip)(void* context, int count);
  int64_t size;
};

// Bytes already in memory as a title source.
struct MemoryCursor {
  const uint8_t* data;
  int64_t size;
  int64_t position;
};
TitleSource MemoryTitleSource(MemoryCursor& cursor);

// Each fills title with at most 64 bytes and a NUL: 0, or -1 with an empty title.
int TitleFromIconSys(const TitleSource& source, char* title);
int TitleFromPsu(const TitleSource& source, char* title);
int TitleFromPs1Save(const TitleSource& source, char* title);

// The title of the entry in the browser folder (title: 128 bytes); 0 or -1.
int ReadGameTitle(const char* folderPath, const FileEntry& entry, char* title);
