// The state of the browser screen while it is open, and what outlives one visit: the
// folder the last choice came from and the clipboard.
#pragma once

#include <cstdint>

#include "main/browser/listing/file_entry.h"
#include "main/config/settings.h"

struct BrowserState {
  int mode = 0;
  char path[kPathSize] = "";  // the folder on screen; "" is the device root list
  char filter[8] = "*";       // extension filter in force
  FileEntry* list = nullptr;  // kFileListSize entries
  int count = 0;
  int cursor = 0;
  int top = 0;
  int rows = 0;
  int lineHeight = 16;
  uint8_t marks[kFileListSize] = {};
  int markCount = 0;
  bool refresh = true;
  bool goUp = false;
  char restoreName[256] = "";  // after the next rebuild the cursor goes to this entry
  bool showingResult = false;  // the message line shows message, not the path
  char message[kPathSize] = "";
  bool freeSpaceShown = false;
  int64_t freeSpace = 0;
  bool redraw = true;          // draw this frame and the next
  bool leave = false;
  int result = -1;
};

struct BrowserClipboard {
  char sourcePath[kPathSize] = "";
  FileEntry entries[kFileListSize];
  int count = 0;
  bool cut = false;
};

// The folder the last successful choice came from; the next visit starts there.
extern char lastBrowsedPath[kPathSize];
extern BrowserClipboard clipboard;

// Shows a result on the message line until the next button press.
void SetBrowserMessage(BrowserState& state, const char* text);
// Marks the list for rebuilding; restoreName (may be null) gets the cursor afterwards.
void RequestRefresh(BrowserState& state, const char* restoreName = nullptr);
