/*
 * Gives the browser's two shared objects their storage, both initially empty.
 */
#include "main/browser/screen/browser_state.h"

char lastBrowsedPath[kPathSize] = "";
BrowserClipboard clipboard;
