/*
 * Turns two pictures drawn in letters into RGBA bytes while compiling, so nothing is computed or
 * allocated at run time. The Icons constructor looks up each letter in the colour table and fills
 * one constant object. ViewerIconTexels hands out pointers into that object, which stay valid for
 * the whole run.
 */
#include "main/data/viewer_icons.h"

namespace {

// '.' transparent; the letters name the colours below.
constexpr const char* kShapes[2][kViewerIconSize] = {
    {"................", "................", ".YYYYY..........", "YyyyyyY.........",
     "YyyyyyyYYYYYYYY.", "YyyyyyyyyyyyyyY.", "YYYYYYYYYYYYYYYY", "YyyyyyyyyyyyyyyY",
     "YyyyyyyyyyyyyyyY", "YyyyyyyyyyyyyyyY", "YyyyyyyyyyyyyyyY", "YyyyyyyyyyyyyyyY",
     "YyyyyyyyyyyyyyyY", "YYYYYYYYYYYYYYYY", "................", "................"},
    {"................", "KKKKKKKKKKKKKKKK", "KbbbbbbbbbbbbbbK", "KbbbbbbbbbbWWbbK",
     "KbbbbbbbbbbWWbbK", "KbbbbbbbbbbbbbbK", "KbbbbbbgbbbbbbbK", "KbbbbbbggbbbbbbK",
     "KbbbbbgggbbbbbbK", "KbbbbgggggbgbbbK", "KbbbggggggggggbK", "KbbgggggggggggbK",
     "KggggggggggggggK", "KggggggggggggggK", "KKKKKKKKKKKKKKKK", "................"},
};

struct Texel {
  char letter;
  uint8_t r, g, b;
};
// '.' has no entry, so the search finds nothing and the texel stays zero.
constexpr Texel kColours[] = {{'Y', 0xB0, 0x80, 0x10}, {'y', 0xF0, 0xC8, 0x40},
                              {'K', 0x20, 0x20, 0x20}, {'b', 0x60, 0xA0, 0xF0},
                              {'W', 0xFF, 0xFF, 0xE0}, {'g', 0x30, 0x90, 0x30}};

struct Icons {
  uint8_t texels[2][kViewerIconSize * kViewerIconSize * 4];
  // Clearing texels first is what makes unmatched letters transparent, with alpha 0.
  constexpr Icons() : texels() {
    for (int i = 0; i < 2; ++i)
      for (int y = 0; y < kViewerIconSize; ++y)
        for (int x = 0; x < kViewerIconSize; ++x) {
          // Four bytes per texel, row by row: x 3, y 2 starts at (2 * 16 + 3) * 4 = 140.
          uint8_t* t = &texels[i][(y * kViewerIconSize + x) * 4];
          for (const Texel& c : kColours)
            if (c.letter == kShapes[i][y][x]) {
              t[0] = c.r;
              t[1] = c.g;
              t[2] = c.b;
              t[3] = 0x80;
            }
        }
  }
};

constexpr Icons kIcons;

}  // namespace

// An index other than 1 gives the folder.
const uint8_t* ViewerIconTexels(int index) { return kIcons.texels[index == 1 ? 1 : 0]; }
