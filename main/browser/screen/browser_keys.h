// What one button press does on the browser screen.
#pragma once

#include <cstdint>

#include "main/browser/screen/browser_state.h"

// Handles the newly pressed buttons (at most one action); result path for a choice.
void HandleBrowserKeys(BrowserState& state, uint32_t pressed, char* resultPath);
// OK or R3 on a file: the choice, or the not-a-program message in modes 0 and 1.
void ChooseFile(BrowserState& state, const FileEntry& entry, bool fromLaunchFolder, char* resultPath);
