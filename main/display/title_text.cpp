/*
 * Prints or converts titles that mix single bytes with two-byte Shift-JIS codes. PrintTitleText
 * draws button symbols first, then uses the title font if one is set, or else the substitutes from
 * TitleSubstitute in the ordinary font. TitleGlyphIndex turns a code into a glyph number, and
 * eight times that number is the byte offset DrawWideGlyph reads from. The font is shared through
 * titleFont, so it must be set before printing and stay allocated until it is released.
 */
#include "main/display/title_text.h"

#include <cstdlib>
#include <cstring>

#include "main/display/screen.h"
#include "main/display/text.h"
#include "main/platform/draw_log.h"
#include "main/platform/gskit.h"

const uint8_t* titleFont = nullptr;

namespace {

// Codes from first to first + count - 1 have no glyph; each code above them has its index lowered
// by count.
struct Gap {
  unsigned first, count;
};
constexpr Gap kGaps[18] = {
    {0xA2AF, 11}, {0xA2C2, 8},  {0xA2D1, 11}, {0xA2EB, 7},  {0xA2FA, 4},   {0xA3A1, 15},
    {0xA3BA, 7},  {0xA3DB, 6},  {0xA3FB, 4},  {0xA4F4, 11}, {0xA5F7, 8},   {0xA6B9, 8},
    {0xA6D9, 38}, {0xA7C2, 15}, {0xA7F2, 13}, {0xA8C1, 720}, {0xCFD4, 43}, {0xF4A5, 1030},
};

// Substitutes of first byte 0x81, by second byte.
struct Substitute {
  uint8_t second;
  unsigned char replacement;
};
constexpr Substitute kSubstitutes81[] = {
    {0x40, ' '}, {0x41, ','}, {0x42, '.'}, {0x43, ','}, {0x44, '.'}, {0x46, ':'}, {0x47, ';'},
    {0x48, '?'}, {0x49, '!'}, {0x4C, 180}, {0x4D, '`'}, {0x4F, '^'}, {0x51, '_'}, {0x5A, '0'},
    {0x5C, '-'}, {0x5D, '-'}, {0x65, '\''}, {0x66, '\''}, {0x67, '"'}, {0x68, '"'}, {0x69, '('},
    {0x6A, ')'}, {0x6D, '['}, {0x6E, ']'}, {0x6F, '{'}, {0x7B, '+'}, {0x7C, '-'}, {0x7E, '*'},
    {0x80, '/'}, {0x81, '='}, {0x83, '<'}, {0x84, '>'}, {0x8B, 176}, {0x8E, 176}, {0x90, '$'},
    {0x93, '%'}, {0x94, '#'}, {0x95, '&'}, {0x96, '*'}, {0x97, '@'}, {0xC8, '&'}, {0xC9, '|'},
    {0xCA, '!'},
};

// Codes that always draw a 16-pixel button symbol, with their symbol number k.
struct ButtonSymbol {
  unsigned code;
  int k;
};
constexpr ButtonSymbol kButtonSymbols[] = {
    {0x817E, 1}, {0x819B, 0}, {0x81A0, 2}, {0x81A1, 4}, {0x81A2, 3}};

}  // namespace

// The font must come from malloc, because ReleaseTitleFont passes it to free.
void SetTitleFont(const uint8_t* font) { titleFont = font; }

void ReleaseTitleFont() {
  std::free(const_cast<uint8_t*>(titleFont));
  titleFont = nullptr;
}

// Returns 0 when there is no substitute, which callers turn into an underscore. For example,
// 0x824F gives '0', 0x8260 gives 'A' and 0x8281 gives 'a'.
unsigned char TitleSubstitute(unsigned code) {
  const unsigned first = code >> 8, second = code & 0xFF;
  if (first == 0x81) {
    for (const Substitute& s : kSubstitutes81)
      if (s.second == second) return s.replacement;
  } else if (first == 0x82) {
    if (second >= 0x4F && second <= 0x58) return static_cast<unsigned char>('0' + second - 0x4F);
    if (second >= 0x60 && second <= 0x79) return static_cast<unsigned char>('A' + second - 0x60);
    if (second >= 0x81 && second <= 0x9A) return static_cast<unsigned char>('a' + second - 0x81);
  }
  return 0;
}

// Traced for 0x82A0: 0x2A0 after the row step, 0x29F after closing the 0x7F hole, 0x301 after
// adding 0x62, then 0xA4A2. Row 3 and cell 1 give 3 * 94 + 1 = 283, and the nine gaps below it
// hold 73 codes, so the result is 210.
int TitleGlyphIndex(unsigned code) {
  unsigned c = code;
  // First bytes jump from 0x9F to 0xE0; subtracting 0x40 from the high byte closes that hole.
  if (c > 0xDFFF) c -= 0x4000;
  c = ((c >> 8) - 0x81) * 512 + (c & 0xFF);
  if ((c & 0xFF) >= 0x80) c -= 1;
  // One first byte covers two rows of 94 cells; the second half carries into the next row.
  if ((c & 0xFF) < 0x9E)
    c -= 0x40;
  else
    c += 0x62;
  c = (c - 0x5E5F) & 0xFFFF;  // now the EUC code: row byte and cell byte from 0xA1
  int index = (static_cast<int>(c >> 8) - 0xA1) * 94 + (static_cast<int>(c & 0xFF) - 0xA1);
  for (const Gap& gap : kGaps) {
    if (c >= gap.first && c <= gap.first + gap.count - 1) return -1;
    if (c > gap.first + gap.count - 1) index -= static_cast<int>(gap.count);
  }
  return index;
}

void DrawWideGlyph(int offset, int x, int y, uint64_t colour) {
  if (titleFont == nullptr || offset < 0 || offset > kTitleFontLastOffset) return;
  y = AlignGlyphY(y);
  // Each of the 8 rows is drawn two lines tall, so the glyph covers lines y - 2 to y + 13.
  for (int r = 0; r < 8; ++r) {
    const uint8_t row = titleFont[offset + r];
    for (int column = 0; column < 8; ++column)
      if (row & (0x80 >> column))
        gsKit_prim_sprite(gsGlobal, static_cast<float>(x + column),
                          static_cast<float>(y + 2 * r - 2), static_cast<float>(x + column + 1),
                          static_cast<float>(y + 2 * r), 0, colour);
  }
  MarkFrameHasGlyphs();
}

int PrintTitleText(const char* text, int x, int y, uint64_t colour, bool draw) {
  const unsigned char* p = reinterpret_cast<const unsigned char*>(text);
  const int startX = x;
  const int limit = screenWidth - 24;
  if (draw) DrawLogGlyphsBegin();
  size_t i = 0;
  while (p[i] != '\0') {
    // A high byte at the very end is drawn as a single byte, so the step of two cannot jump over
    // the terminator.
    if (p[i] < 0x80 || p[i + 1] == '\0') {
      if (draw) DrawGlyphPixels(p[i], x, y, colour);
      x += 8;
      ++i;
    } else {
      const unsigned code = p[i] * 256u + p[i + 1];
      i += 2;
      int symbol = -1;
      for (const ButtonSymbol& b : kButtonSymbols)
        if (b.code == code) symbol = b.k;
      if (symbol >= 0) {
        if (draw) {
          DrawGlyphPixels(256 + 2 * symbol, x, y, colour);
          DrawGlyphPixels(257 + 2 * symbol, x + 8, y, colour);
        }
        x += 16;
      } else if (titleFont == nullptr) {
        const unsigned char s = TitleSubstitute(code);
        if (draw) DrawGlyphPixels(s != 0 ? s : kGlyphUnderscore, x, y, colour);
        x += 8;
      } else {
        // Codes up to 0x829A, the punctuation, digits and Latin letters, are placed one line lower
        // than the rest.
        const int yShown = code <= 0x829A ? y + 1 : y;
        const int index = TitleGlyphIndex(code);
        if (index < 0 || index * 8 > kTitleFontLastOffset) {
          if (draw) DrawGlyphPixels(kGlyphUnderscore, x, y, colour);
          x += 8;
        } else {
          if (draw) DrawWideGlyph(index * 8, x, yShown, colour);
          // The glyph is 8 pixels wide, and the ninth pixel separates it from the next one.
          x += 9;
        }
      }
    }
    if (x > limit) break;
  }
  if (draw) {
    DrawLogGlyphsEnd();
    DrawLogText(startX, AlignGlyphY(y), colour, text, static_cast<int>(i));
  }
  return x;
}

// Two bytes become one and single bytes are copied, so strlen(text) + 1 bytes are enough for the
// destination. Button symbols get no special treatment: 0x817E becomes '*' and 0x819B becomes '_'.
void TitleToAscii(char* destination, const char* text) {
  const unsigned char* p = reinterpret_cast<const unsigned char*>(text);
  size_t out = 0;
  for (size_t i = 0; p[i] != '\0';) {
    if (p[i] >= 0x80 && p[i + 1] != '\0') {
      const unsigned char s = TitleSubstitute(p[i] * 256u + p[i + 1]);
      destination[out++] = static_cast<char>(s != 0 ? s : '_');
      i += 2;
    } else {
      destination[out++] = static_cast<char>(p[i++]);
    }
  }
  destination[out] = '\0';
}
