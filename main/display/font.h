// The current font (codes 0 to 255), made from the built-in font or a font file, and the
// glyph lookup shared by all text drawing.
#pragma once

#include <cstddef>
#include <cstdint>

constexpr int kFontFileLimit = 4701;     // a font file must be smaller than this
constexpr int kFontHeaderBytes = 100;
constexpr int kFontBitmapOffset = 1018;  // glyphs of characters 32 to 255
constexpr int kFontBitmapBytes = 3584;

// The 16 rows of a glyph: codes below 256 from the current font, 256 to 291 from the
// built-in special glyphs, anything else as "_".
const uint8_t* GlyphRows(int code);

// Whether the first 100 bytes of a file carry the fixed-pitch font header: version 2.0,
// 96 dpi both ways, weight 400.
bool FontHeaderValid(const uint8_t* header, size_t size);
// Makes the current font from a whole font file in memory; false (built-in font
// installed) when it is too large, too short or its header fails.
bool LoadFontFromMemory(const uint8_t* file, size_t size);
// Makes the current font from the file at path; false and the built-in font for an
// empty path, a missing file or one failing the checks.
bool LoadFont(const char* path);
// Copies built-in codes 0 to 255 into the current font.
void InstallBuiltinFont();
