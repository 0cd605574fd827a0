// Moving through folders and the list: entering and leaving folders, rebuilding the
// list with the free-space figure, scrolling and marking.
#pragma once

#include "main/browser/screen/browser_state.h"

// The folder that holds the current one; the left component becomes the restore name.
void GoUp(BrowserState& state);
void EnterFolder(BrowserState& state, const char* name);
// Rebuilds the list for the current folder (and the free-space figure in mode 0).
void RebuildList(BrowserState& state);
// Holds cursor and top inside the list and the cursor on screen.
void ClampScroll(BrowserState& state);
// Marking is offered inside device folders, not on "..", the device list or "hdd0:/".
bool MarkingAllowedHere(const BrowserState& state);
void ToggleMarkAndAdvance(BrowserState& state);
void ReverseMarks(BrowserState& state);
void ClearMarks(BrowserState& state);
// The device list or exactly "hdd0:/": folders that hold devices or partitions.
bool RootLikeFolder(const char* path);
