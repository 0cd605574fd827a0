// Reading a text file whole for the editor, and saving one without putting the original
// or any other file at risk.
#pragma once

#include <string>

constexpr int kMaxTextFileSize = 524288;  // 512 KB

// SaveTextFile's result when the safe way is closed: the device has no room for a second
// copy, no helper name fits beside the file, or the device cannot rename. The original
// is untouched; only WriteTextFileInPlace, after asking the user, can still save.
constexpr int kSaveNeedsInPlace = -3;

// Reads a prepared path whole into text: 0, or -1 when it cannot be opened or read, -2
// when it is empty or larger than kMaxTextFileSize.
int ReadTextFile(const char* preparedPath, std::string* text);

// Writes text under a prepared path. An existing original is replaced only by a complete,
// read-back copy: the new text goes into a helper file beside it (a name that nothing in
// the folder holds yet), the original is renamed aside under another such name, the copy
// takes the original's name, and the original goes last. No other file is touched. A new
// file is written straight under its name. 0 when the device holds exactly text; -1 or
// kSaveNeedsInPlace otherwise, the original unchanged.
int SaveTextFile(const char* preparedPath, const std::string& text);

// Writes text over the file itself (the original is lost if this fails half way): 0 when
// the device then holds exactly text, else -1.
int WriteTextFileInPlace(const char* preparedPath, const std::string& text);
