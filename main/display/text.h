// Glyphs and texts: 8 x 16 glyphs drawn as vertical runs, texts with button-symbol
// codes (byte 0xFF followed by "0" to "="), narrowing advance and clipping at the right.
#pragma once

#include <cstdint>

constexpr unsigned char kSymbolPrefix = 0xFF;
constexpr int kGlyphUnderscore = 95;
constexpr int kGlyphCursor = 267;

void DrawGlyph(int code, int x, int y, uint64_t colour);
// Prints (draw) or measures a text; returns the x after the last character.
int PrintText(const char* text, int x, int y, uint64_t colour, bool draw, int maxWidth = 0);
// The pixels of one glyph without a draw-log record (text runs record themselves).
void DrawGlyphPixels(int code, int x, int y, uint64_t colour);
