// Reading a text file whole for the editor, and saving one without putting the original
// at risk.
#pragma once

#include <string>

constexpr int kMaxTextFileSize = 524288;  // 512 KB

// Reads a prepared path whole into text: 0, or -1 when it cannot be opened or read, -2
// when it is empty or larger than kMaxTextFileSize.
int ReadTextFile(const char* preparedPath, std::string* text);

// Writes text under a prepared path. The new text goes into a file beside the original
// first; only once it is completely written does it take the original's name (the
// original is renamed aside and removed last). On a device that cannot rename, the file
// is written in place. 0, or a negative code; on failure the original is unchanged
// wherever the device can rename.
int SaveTextFile(const char* preparedPath, const std::string& text);
