// The browser menu (R1 in the file manager): twelve items, enabled by what the folder,
// the highlighted entry, the marks and the clipboard allow.
#pragma once

#include "main/browser/screen/browser_state.h"

enum BrowserMenuItem : int {
  kMenuCopy = 0,
  kMenuCut,
  kMenuPaste,
  kMenuMcPaste,
  kMenuPsuPaste,
  kMenuDelete,
  kMenuRename,
  kMenuNewDir,
  kMenuNewIcon,
  kMenuMountVmc0,
  kMenuMountVmc1,
  kMenuGetSize,
  kMenuItemCount
};

// Which items the menu offers for this state.
void BrowserMenuEnabling(const BrowserState& state, bool enabled[kMenuItemCount]);
// The item's text ("Copy", "Mount vmc0:").
void BrowserMenuItemText(int item, char* out, int size);
// Shows the menu over the browser: the chosen item, or -1. *pasteRename is set when
// Square chose "Paste".
int BrowserMenuScreen(BrowserState& state, bool* pasteRename);
// The menu and the action of the item chosen.
void RunBrowserMenu(BrowserState& state);
