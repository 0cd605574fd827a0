/*
 * Draws glyphs as rectangles and lays out single-line texts with them. PrintText picks one advance
 * for the whole text, then walks its bytes, drawing or merely measuring, so both uses return the
 * same end position. Glyph pixels are bracketed in the draw log, which records a text or glyph as
 * one entry.
 */
#include "main/display/text.h"

#include <cstring>
#include <initializer_list>

#include "main/display/font.h"
#include "main/display/screen.h"
#include "main/platform/draw_log.h"
#include "main/platform/gskit.h"

namespace {

// Takes the widest advance that fits and falls back to 5 without checking. On a 640-pixel screen
// the limit is 608: 80 bytes need 640 at 8 but 560 at 7, so 7 is used.
int Advance(size_t length, int maxWidth) {
  const long long limit = maxWidth > 0 ? maxWidth : screenWidth - 32;
  for (int advance : {8, 7, 6})
    if (static_cast<long long>(advance) * static_cast<long long>(length) <= limit) return advance;
  return 5;
}

}  // namespace

void DrawGlyphPixels(int code, int x, int y, uint64_t colour) {
  if (code >= 292 || code < 0) code = kGlyphUnderscore;
  const uint8_t* rows = GlyphRows(code);
  y = AlignGlyphY(y);
  // One rectangle per vertical run of set pixels in each of the 8 columns; glyph row r
  // lands on line y + r - 1.
  for (int column = 0; column < 8; ++column) {
    const uint8_t bit = static_cast<uint8_t>(0x80 >> column);
    int r = 0;
    while (r < 16) {
      if (!(rows[r] & bit)) {
        ++r;
        continue;
      }
      const int start = r;
      while (r < 16 && (rows[r] & bit)) ++r;
      gsKit_prim_sprite(gsGlobal, static_cast<float>(x + column),
                        static_cast<float>(y + start - 1), static_cast<float>(x + column + 1),
                        static_cast<float>(y + r - 1), 0, colour);
    }
  }
  MarkFrameHasGlyphs();
}

void DrawGlyph(int code, int x, int y, uint64_t colour) {
  DrawLogGlyph(x, AlignGlyphY(y), colour, code);
  DrawLogGlyphsBegin();
  DrawGlyphPixels(code, x, y, colour);
  DrawLogGlyphsEnd();
}

int PrintText(const char* text, int x, int y, uint64_t colour, bool draw, int maxWidth) {
  // Unsigned bytes keep codes from 0x80 up positive, so they index glyphs instead of becoming the
  // underscore.
  const unsigned char* p = reinterpret_cast<const unsigned char*>(text);
  const int advance = Advance(std::strlen(text), maxWidth);
  const int limit = screenWidth - 24;
  const int startX = x;
  if (draw) DrawLogGlyphsBegin();
  size_t i = 0;
  while (p[i] != '\0') {
    if (p[i] == kSymbolPrefix) {
      const unsigned char c = p[i + 1];
      if (c == '\0') {
        ++i;
        break;
      }
      i += 2;
      if (c < '0' || c > '=') continue;  // unknown symbol codes draw nothing
      // Each symbol is a pair of glyphs: "0" gives 256 and 257, "=" gives k = 13 and so 282 and
      // 283.
      const int k = c - '0';
      if (draw) DrawGlyphPixels(256 + 2 * k, x, y, colour);
      if (x + 8 > limit) {  // the first half already crossed the limit
        x += 8;
        break;
      }
      if (draw) DrawGlyphPixels(257 + 2 * k, x + 8, y, colour);
      x += 16;
    } else {
      if (draw) DrawGlyphPixels(p[i], x, y, colour);
      ++i;
      x += advance;
    }
    // Tested after drawing, so the last character may extend past the limit.
    if (x > limit) break;
  }
  if (draw) {
    DrawLogGlyphsEnd();
    DrawLogText(startX, AlignGlyphY(y), colour, text, static_cast<int>(i));
  }
  return x;
}
