// Double-byte (Shift-JIS) game titles: printing with the optional 8 x 8 title font, the
// single-byte substitutes used without it, and conversion to single-byte text.
#pragma once

#include <cstddef>
#include <cstdint>

constexpr int kTitleFontSize = 55016;  // 6877 glyphs of 8 bytes
constexpr int kTitleFontLastOffset = 55008;

// The loaded title font, or null. The file browser loads it (exactly kTitleFontSize bytes).
extern const uint8_t* titleFont;
// Takes a buffer of kTitleFontSize bytes as the title font (kept until ReleaseTitleFont).
void SetTitleFont(const uint8_t* font);
void ReleaseTitleFont();

// The title font's glyph index of a Shift-JIS code, or -1 when it has no glyph.
int TitleGlyphIndex(unsigned code);
// The single-byte substitute of a two-byte code, or 0 when it has none.
unsigned char TitleSubstitute(unsigned code);

int PrintTitleText(const char* text, int x, int y, uint64_t colour, bool draw);
void DrawWideGlyph(int offset, int x, int y, uint64_t colour);
// Writes a single-byte version of text into destination (at most strlen(text) + 1 bytes).
void TitleToAscii(char* destination, const char* text);
