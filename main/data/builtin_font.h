// The built-in font of 292 glyphs (codes 0 to 291), 16 bytes per glyph.
#pragma once

constexpr int kBuiltinGlyphCount = 292;
constexpr int kGlyphBytes = 16;
extern const unsigned char kBuiltinFont[kBuiltinGlyphCount][kGlyphBytes];
