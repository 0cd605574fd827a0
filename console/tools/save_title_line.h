// The game title of a save as one line of text for `kestrel card dir`: icon.sys holds
// it as two-byte characters in two lines (the second starting at the byte offset kept
// at offset 6); the line shows both, a blank between them, with every character.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The title of an icon.sys image in single-byte text, "" when the image holds none.
std::string SaveTitleLine(const std::vector<uint8_t>& iconSys);
