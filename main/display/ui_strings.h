// The table of UI texts, English built in, replaceable by a language file. Numbers are
// the texts' indexes (14 "MISC", 46 "Loaded Config", 323 "About KST").
#pragma once

constexpr int kUiStringCount = 324;

// The current text of a UI string; an empty text for a number outside the table.
const char* UiString(int number);
// Installs the built-in English texts.
void ResetUiStrings();
// The built-in English text of a UI string, whatever language is loaded.
const char* BuiltinUiString(int number);
