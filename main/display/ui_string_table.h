// The runtime table behind UiString: one text pointer per index, pointing at the
// built-in text or into the store of the language loaded last.
#pragma once

#include "main/display/ui_strings.h"

extern const char* uiStringTable[kUiStringCount];
