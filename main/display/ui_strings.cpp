/*
 * Looks up UI texts by number, preferring the pointer in the shared table and falling back to the
 * built-in English text.
 */
#include "main/display/ui_strings.h"

#include "main/data/ui_strings_en.h"
#include "main/display/ui_string_table.h"

static_assert(kUiStringCount == kBuiltinUiStringCount);

const char* uiStringTable[kUiStringCount] = {};

const char* UiString(int number) {
  if (number < 0 || number >= kUiStringCount) return "";
  const char* text = uiStringTable[number];
  // Entries start out null, so a lookup made before ResetUiStrings still gives English.
  return text != nullptr ? text : kBuiltinUiStrings[number];
}

const char* BuiltinUiString(int number) {
  if (number < 0 || number >= kUiStringCount) return "";
  return kBuiltinUiStrings[number];
}

void ResetUiStrings() {
  for (int i = 0; i < kUiStringCount; ++i) uiStringTable[i] = kBuiltinUiStrings[i];
}
