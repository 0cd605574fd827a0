/*
 * Answers browser menu items such as copy, paste and delete with a message that the item is not
 * available; no file is touched here. Each handler passes its own item number to one helper, which
 * looks up the menu text and puts the message in the browser state.
 */
#include "main/browser/browser_menu_actions.h"

#include <cstdio>

#include "main/browser/browser_menu.h"

namespace {

void NotAvailable(BrowserState& state, int item) {
  // 63 characters of text, the 15 of ": not available" and the terminator make 79, which line can
  // hold.
  char text[64], line[96];
  BrowserMenuItemText(item, text, sizeof text);
  std::snprintf(line, sizeof line, "%s: not available", text);
  SetBrowserMessage(state, line);
}

}  // namespace

void MenuCopy(BrowserState& state) { NotAvailable(state, kMenuCopy); }
void MenuCut(BrowserState& state) { NotAvailable(state, kMenuCut); }
void MenuPaste(BrowserState& state, bool) { NotAvailable(state, kMenuPaste); }
void MenuMcPaste(BrowserState& state) { NotAvailable(state, kMenuMcPaste); }
void MenuPsuPaste(BrowserState& state) { NotAvailable(state, kMenuPsuPaste); }
void MenuDelete(BrowserState& state) { NotAvailable(state, kMenuDelete); }
void MenuRename(BrowserState& state) { NotAvailable(state, kMenuRename); }
void MenuNewDir(BrowserState& state) { NotAvailable(state, kMenuNewDir); }
void MenuNewIcon(BrowserState& state) { NotAvailable(state, kMenuNewIcon); }
void MenuGetSize(BrowserState& state) { NotAvailable(state, kMenuGetSize); }
