// Where the draw log's texts and glyphs really put ink: each text run and each glyph
// drawn on its own becomes the box around its set pixels, taken from the glyph bitmaps
// (8 pixels per character, 16 for a symbol pair), so that two drawings that merely share
// an empty cell margin do not count as touching. Fills and textures are not included:
// they are backgrounds.
#pragma once

#include <algorithm>
#include <string>
#include <vector>

#include "console/devices/gs_standin.h"
#include "main/display/font.h"

struct InkBox {
  int x1, y1, x2, y2;  // inclusive
  std::string what;
};

// Adds the ink of one glyph at (x, y) to box; false when the glyph has none.
inline bool AddGlyphInk(int code, int x, int y, InkBox* box, bool* any) {
  const uint8_t* rows = GlyphRows(code);
  bool found = false;
  for (int row = 0; row < 16; ++row)
    for (int column = 0; column < 8; ++column) {
      if ((rows[row] & (0x80 >> column)) == 0) continue;
      const int px = x + column, py = y + row;
      if (!*any) *box = {px, py, px, py, box->what};
      box->x1 = std::min(box->x1, px);
      box->y1 = std::min(box->y1, py);
      box->x2 = std::max(box->x2, px);
      box->y2 = std::max(box->y2, py);
      *any = found = true;
    }
  return found;
}

// The ink boxes of the text and glyph entries of a log, in drawing order.
inline std::vector<InkBox> InkBoxes(const std::vector<DrawLogEntry>& log) {
  std::vector<InkBox> boxes;
  for (const DrawLogEntry& e : log) {
    InkBox box{0, 0, 0, 0, ""};
    bool any = false;
    if (e.kind == DrawLogEntry::Kind::Glyph) {
      box.what = "glyph " + std::to_string(e.code) + " at " + std::to_string(e.x1) + "," + std::to_string(e.y1);
      AddGlyphInk(e.code, e.x1, e.y1, &box, &any);
    } else if (e.kind == DrawLogEntry::Kind::Text) {
      box.what = "\"" + e.bytes + "\" at " + std::to_string(e.x1) + "," + std::to_string(e.y1);
      int x = e.x1;
      for (size_t i = 0; i < e.bytes.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(e.bytes[i]);
        if (c == 0xFF && i + 1 < e.bytes.size()) {
          const int k = static_cast<unsigned char>(e.bytes[++i]) - '0';
          AddGlyphInk(256 + 2 * k, x, e.y1, &box, &any);
          AddGlyphInk(257 + 2 * k, x + 8, e.y1, &box, &any);
          x += 16;
        } else {
          AddGlyphInk(c, x, e.y1, &box, &any);
          x += 8;
        }
      }
    }
    if (any) boxes.push_back(box);
  }
  return boxes;
}

// Every pair of boxes that share a pixel, as "A / B" lines (empty when none do).
inline std::vector<std::string> InkOverlaps(const std::vector<InkBox>& boxes) {
  std::vector<std::string> found;
  for (size_t i = 0; i < boxes.size(); ++i)
    for (size_t j = i + 1; j < boxes.size(); ++j) {
      const InkBox& a = boxes[i];
      const InkBox& b = boxes[j];
      if (a.x1 <= b.x2 && b.x1 <= a.x2 && a.y1 <= b.y2 && b.y1 <= a.y2) found.push_back(a.what + " / " + b.what);
    }
  return found;
}
