// The built-in English UI texts, index 0 to 323, in read-only data.
#pragma once

constexpr int kBuiltinUiStringCount = 324;
extern const char* const kBuiltinUiStrings[kBuiltinUiStringCount];
