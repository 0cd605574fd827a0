/*
 * Keeps one table of 256 glyphs that text drawing reads through GlyphRows, and fills it from the
 * built-in font or a font file. Both loaders check a file completely before they touch the table,
 * so a bad file never leaves a mixture of two fonts. Each failure installs the built-in font
 * instead, which also drops a font loaded earlier.
 */
#include "main/display/font.h"

#include <cstring>

#include "main/config/settings.h"
#include "main/data/builtin_font.h"
#include "main/display/display_file.h"
#include "main/platform/io_common.h"

namespace {

uint8_t currentFont[256][kGlyphBytes];
bool currentFontMade = false;

// Lets GlyphRows work before a font has been loaded.
void EnsureFont() {
  if (!currentFontMade) InstallBuiltinFont();
}

void InstallBitmaps(const uint8_t* bitmaps) {
  std::memset(currentFont, 0, 32 * kGlyphBytes);  // codes 0 to 31 draw nothing
  // 224 glyphs of 16 bytes are 3584 bytes, which fill the table exactly from code 32 to 255.
  std::memcpy(currentFont[32], bitmaps, kFontBitmapBytes);
  currentFontMade = true;
}

}  // namespace

void InstallBuiltinFont() {
  // The size of the smaller table limits the copy to the first 256 built-in glyphs.
  std::memcpy(currentFont, kBuiltinFont, sizeof currentFont);
  currentFontMade = true;
}

const uint8_t* GlyphRows(int code) {
  // The replacement is below 256, so it is drawn with the current font's underscore.
  if (code < 0 || code >= kBuiltinGlyphCount) code = '_';
  if (code >= 256) return kBuiltinFont[code];
  EnsureFont();
  return currentFont[code];
}

bool FontHeaderValid(const uint8_t* h, size_t size) {
  // Has to come first, since the checks below read up to byte 83.
  if (size < kFontHeaderBytes) return false;
  return h[0] == 0x00 && h[1] == 0x02 && h[70] == 0x60 && h[72] == h[70] && h[83] == 0x90;
}

bool LoadFontFromMemory(const uint8_t* file, size_t size) {
  // The glyphs end at 1018 + 3584 = 4602, so sizes from 4602 to 4700 pass.
  if (file == nullptr || size >= kFontFileLimit || !FontHeaderValid(file, size) ||
      size < static_cast<size_t>(kFontBitmapOffset + kFontBitmapBytes)) {
    InstallBuiltinFont();
    return false;
  }
  InstallBitmaps(file + kFontBitmapOffset);
  return true;
}

bool LoadFont(const char* path) {
  if (path == nullptr || path[0] == '\0') {
    InstallBuiltinFont();
    return false;
  }
  char resolved[kPathSize];
  const int handle = OpenDisplayFile(path, resolved);
  bool loaded = false;
  if (handle >= 0) {
    const int size = DisplayFileSize(handle);
    uint8_t header[kFontHeaderBytes];
    uint8_t bitmaps[kFontBitmapBytes];
    // The order matters: the header is checked before the jump to the glyphs, and a short read
    // fails the comparison with the full count.
    if (size > 0 && size < kFontFileLimit &&
        ReadDisplayFile(handle, header, kFontHeaderBytes) == kFontHeaderBytes &&
        FontHeaderValid(header, sizeof header) &&
        SeekDisplayFile(handle, kFontBitmapOffset, FIO_SEEK_SET) == kFontBitmapOffset &&
        ReadDisplayFile(handle, bitmaps, kFontBitmapBytes) == kFontBitmapBytes) {
      InstallBitmaps(bitmaps);
      loaded = true;
    }
    CloseDisplayFile(handle);
  }
  if (!loaded) InstallBuiltinFont();
  return loaded;
}
