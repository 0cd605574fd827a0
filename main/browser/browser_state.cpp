/*
 * Defines the browser's last folder and clipboard, both empty at start.
 */
#include "main/browser/browser_state.h"

char lastBrowsedPath[kPathSize] = "";
BrowserClipboard clipboard;
