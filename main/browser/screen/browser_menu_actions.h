// The seam between the browser menu and the file operations. The menu (browser_menu.cpp)
// decides which items are enabled and, for the item the user chose, calls exactly one
// of these functions with the browser state; each works on the highlighted entry or the
// marked ones (state.list, state.cursor, state.marks), the clipboard and the current
// folder (state.path), reports its result with SetBrowserMessage and calls
// RequestRefresh when the folder changed. The file operations implement them in
// browser_menu_actions.cpp.
#pragma once

#include "main/browser/screen/browser_state.h"

void MenuCopy(BrowserState& state);
void MenuCut(BrowserState& state);
// rename: "Paste+Rename" (Square on Paste), which asks a new name for each entry.
void MenuPaste(BrowserState& state, bool rename);
void MenuMcPaste(BrowserState& state);
void MenuPsuPaste(BrowserState& state);
void MenuDelete(BrowserState& state);
void MenuRename(BrowserState& state);
void MenuNewDir(BrowserState& state);
void MenuNewIcon(BrowserState& state);
void MenuGetSize(BrowserState& state);
