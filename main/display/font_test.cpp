/*
 * Checks the font loaders with files made in memory, and the built-in glyph table against fixed
 * shapes. FontFile makes an acceptable file, and the tests then damage one property at a time and
 * expect the built-in font back. The files are written under console/mass and opened through the
 * "mass:" device, so the path preparation and device layer take part as well.
 */
#include "main/display/font.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "main/config/settings.h"
#include "main/data/builtin_font.h"
#include "console/iop/iomanager.h"
#include "tests/support/display_fixture.h"

namespace {

using FontTest = DisplayFixture;

// A font file of the accepted layout: header fields at their offsets, then glyph g of
// character c (32..255) filled with the byte (c & 0x7F) | 1.
std::string FontFile(size_t size = 4602) {
  // At least 100 bytes are made so that the header writes below stay in range even for a 60-byte
  // file, which is cut to length at the end.
  std::string file(size < 100 ? 100 : size, '\0');
  file[0] = 0x00;
  file[1] = 0x02;
  file[70] = 0x60;
  file[72] = 0x60;
  file[83] = static_cast<char>(0x90);
  // The set low bit keeps each row nonzero, so a loaded glyph cannot be mistaken for a blank one:
  // 'A' gives 0x41 and 255 gives 0x7F.
  for (int c = 32; c < 256; ++c)
    for (int r = 0; r < 16; ++r) {
      // The last row, c 255 and r 15, lands at 1018 + 3568 + 15 = 4601, hence the default size of
      // 4602.
      const size_t at = 1018 + static_cast<size_t>(c - 32) * 16 + r;
      if (at < file.size()) file[at] = static_cast<char>((c & 0x7F) | 1);
    }
  file.resize(size);  // a short file keeps only the start of its header
  return file;
}

TEST_F(FontTest, FontFileReplacesCodesUpTo255AndBlanksTheControlCodes) {
  temp.Write("console/mass/FONT.FNT", FontFile());
  ASSERT_TRUE(LoadFont("mass:FONT.FNT"));
  EXPECT_EQ(GlyphRows('A')[5], ('A' & 0x7F) | 1);
  EXPECT_EQ(GlyphRows(255)[0], (255 & 0x7F) | 1);
  for (int code = 0; code < 32; ++code)
    for (int r = 0; r < 16; ++r) EXPECT_EQ(GlyphRows(code)[r], 0) << code;
  // The special glyphs stay built in.
  EXPECT_EQ(std::memcmp(GlyphRows(267), kBuiltinFont[267], 16), 0);

  // An empty path returns false although the built-in font is installed as intended; false only
  // means that no file was used.
  ASSERT_FALSE(LoadFont(""));  // back to the built-in font
  EXPECT_EQ(std::memcmp(GlyphRows(5), kBuiltinFont[95], 16), 0);  // controls draw "_"
}

// Each case breaks one thing and leaves the rest acceptable, so a refusal can be traced to that
// one check.
TEST_F(FontTest, BadFontFilesLeaveTheBuiltInFont) {
  struct Case {
    const char* what;
    int offset;  // byte changed (-1: none)
    char value;
    size_t size;
  };
  // 4701 is the smallest size refused as too large; 2000 has a good header but too few glyph
  // bytes; 60 ends before the header does.
  const Case cases[] = {
      {"version byte 0", 0, 1, 4602},  {"version byte 1", 1, 3, 4602},
      {"vertical dpi", 70, 0x48, 4602}, {"horizontal dpi", 72, 0x48, 4602},
      {"weight", 83, static_cast<char>(0xBC), 4602},
      {"4701 bytes", -1, 0, 4701},     {"shorter than its glyphs", -1, 0, 2000},
      {"shorter than its header", -1, 0, 60},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string file = FontFile(c.size);
    if (c.offset >= 0) file[c.offset] = c.value;
    temp.Write("console/mass/BAD.FNT", file);
    EXPECT_FALSE(LoadFont("mass:BAD.FNT"));
    // Had the file been installed, the rows of 'A' would be 0x41, so this also catches a table
    // changed before the refusal.
    EXPECT_EQ(std::memcmp(GlyphRows('A'), kBuiltinFont[static_cast<int>('A')], 16), 0);
    // The same bytes go through the memory loader, which has its own size checks.
    EXPECT_FALSE(LoadFontFromMemory(reinterpret_cast<const uint8_t*>(file.data()), file.size()));
  }
  EXPECT_FALSE(LoadFont("mass:MISSING.FNT"));
  // Shows that the refused files were closed too, since the handles of all cases would add up
  // here.
  EXPECT_EQ(IomanOpenDescriptorCount(), 0);
}

TEST(BuiltinFont, FixedShapes) {
  // The box, the underscore bar, blanks, and the special glyphs as tabled.
  const uint8_t box[16] = {0xFF, 0xFF, 0xC3, 0xC3, 0xC3, 0xC3, 0xC3, 0xC3,
                           0xC3, 0xC3, 0xC3, 0xC3, 0xC3, 0xC3, 0xFF, 0xFF};
  EXPECT_EQ(std::memcmp(kBuiltinFont[127], box, 16), 0);
  // In the built-in font these codes share the underscore's picture, solid in rows 12 and 13.
  for (int code : {0, 31, 95, 128, 159})
    for (int r = 0; r < 16; ++r)
      EXPECT_EQ(kBuiltinFont[code][r], (r == 12 || r == 13) ? 0xFF : 0x00) << code;
  for (int code : {32, 160})
    for (int r = 0; r < 16; ++r) EXPECT_EQ(kBuiltinFont[code][r], 0) << code;
  const uint8_t cursor[16] = {0x10, 0x10, 0x18, 0x18, 0x1C, 0x1C, 0x1E, 0x1E,
                              0x1C, 0x1C, 0x18, 0x18, 0x10, 0x10, 0x00, 0x00};
  EXPECT_EQ(std::memcmp(kBuiltinFont[267], cursor, 16), 0);
  const uint8_t lastIcon[16] = {0x00, 0x00, 0xF8, 0xF8, 0xF8, 0x78, 0x38, 0x18,
                                0x18, 0x38, 0x78, 0xF8, 0xF8, 0xF8, 0x00, 0x00};
  EXPECT_EQ(std::memcmp(kBuiltinFont[291], lastIcon, 16), 0);
  // Every printable character has some pixels.
  for (int code = 33; code < 256; ++code) {
    // This range holds the box, bars and the blank 160, some of which are checked above.
    if (code >= 127 && code <= 160) continue;
    int bits = 0;
    // Joining the rows with OR gives 0 only if the whole glyph is empty.
    for (int r = 0; r < 16; ++r) bits |= kBuiltinFont[code][r];
    EXPECT_NE(bits, 0) << code;
  }
}

}  // namespace
