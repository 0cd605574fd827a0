// The picture viewer's two 16 x 16 icons (0 a folder, 1 a picture), 32-bit RGBA texels
// with transparent surroundings.
#pragma once

#include <cstdint>

constexpr int kViewerIconSize = 16;
const uint8_t* ViewerIconTexels(int index);
