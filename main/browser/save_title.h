// The game title of a save folder: 64 bytes at offset 192 of its "icon.sys".
#pragma once

constexpr int kSaveTitleSize = 65;  // 64 bytes and a NUL

// folder ends in "/". 0 with the title, or -1 with an empty title.
int ReadSaveTitle(const char* folder, char title[kSaveTitleSize]);
