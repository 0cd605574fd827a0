// Drawing the browser screen from its state: the list with names, details and icons,
// the scroll bar, the clipboard indicator, the free-space figure, message and help line.
#pragma once

#include <cstddef>
#include <cstdint>

#include "main/browser/screen/browser_state.h"

// The name column's text: the name cut to the column with "~" (folders with "/").
void EntryNameText(const FileEntry& entry, int showMode, char* out, size_t size);
// "%5u%cB" with the unit the value needs, or "----- B".
void EntrySizeText(const FileEntry& entry, bool valid, char* out, size_t size);
// " yyyy.mm.dd hh:mm:ss" of the modification time, or the dashed form.
void EntryTimeText(const FileEntry& entry, bool valid, char* out, size_t size);
// "[12.5MB free]" and the like.
void FreeSpaceText(int64_t bytes, char* out, size_t size);
// The help line of the browser in its mode.
void BrowserHelpLine(const BrowserState& state, char* out, size_t size);
// Line height and rows for the current show mode and title font.
void UpdateRowGeometry(BrowserState& state);
// Draws the whole screen (help line replaced when helpOverride is not null); does not
// present.
void DrawBrowser(const BrowserState& state, const char* helpOverride = nullptr);
