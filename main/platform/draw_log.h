// The console model's record of what each frame shows, which console-level tests read:
// the text runs and single glyphs the display draws, and which sprites belong to glyphs.
// On the console these calls do nothing; fills and textured sprites are recorded by the
// graphics kit's stand-in itself.
#pragma once

#include <cstdint>

void DrawLogText(int x, int y, uint64_t colour, const char* bytes, int length);
void DrawLogGlyph(int x, int y, uint64_t colour, int code);
// Sprites drawn between these two calls are glyph pixels, not fills.
void DrawLogGlyphsBegin();
void DrawLogGlyphsEnd();
