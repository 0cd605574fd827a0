#include "main/display/icon_maker.h"

#include <gtest/gtest.h>

#include <string>

#include "main/data/builtin_font.h"

namespace {

// Columns of row y that hold any white texel.
int LitTexelsInRows(const std::vector<uint16_t>& texels, int x0, int x1, int y0, int y1) {
  int lit = 0;
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x) lit += texels[y * 128 + x] == 0xFFFF;
  return lit;
}

// Set pixels of a built-in glyph: each becomes four texels.
int GlyphPixels(int code) {
  int count = 0;
  for (int row = 0; row < 16; ++row) count += __builtin_popcount(kBuiltinFont[code][row]);
  return count;
}

TEST(IconTitleBytes, EveryTypedByteBecomesOneTwoByteCharacter) {
  const std::vector<uint8_t> expected = {0x82, 0x72, 0x82, 0x81, 0x82, 0x96, 0x82, 0x85,
                                         0x81, 0x40, 0x82, 0x50, 0x00, 0x00};
  EXPECT_EQ(IconTitleBytes("Save 1"), expected);
  EXPECT_EQ(IconTitleBytes("A:?_"), (std::vector<uint8_t>{0x82, 0x60, 0x81, 0x46, 0x81, 0x48, 0x81, 0x51, 0, 0}));
  EXPECT_EQ(IconTitleBytes(std::string(40, 'x').c_str()).size(), 68u);  // the field holds 33 and the end
}

TEST(IconSysBytes, HoldsMagicLightsTitleAndIconNames) {
  const std::vector<uint8_t> sys = IconSysBytes("Save 1", "icon.icn");
  ASSERT_EQ(sys.size(), 964u);
  EXPECT_EQ(std::string(sys.begin(), sys.begin() + 4), "PS2D");
  EXPECT_EQ(sys[12], 64);
  // Light 2 direction y = 0.4 (0x3ECCCCCD), ambient red = 1.0 (0x3F800000).
  EXPECT_EQ(std::vector<uint8_t>(sys.begin() + 100, sys.begin() + 104), (std::vector<uint8_t>{0xCD, 0xCC, 0xCC, 0x3E}));
  EXPECT_EQ(std::vector<uint8_t>(sys.begin() + 176, sys.begin() + 180), (std::vector<uint8_t>{0, 0, 0x80, 0x3F}));
  EXPECT_EQ(sys[192], 0x82);
  EXPECT_EQ(sys[203], 0x50);
  for (int field : {260, 324, 388}) EXPECT_EQ(std::string(sys.begin() + field, sys.begin() + field + 9), std::string("icon.icn\0", 9));
}

TEST(RenderIconText, PlacesCharactersLinesAndSymbols) {
  // Nine plain characters: the ninth starts the second line.
  std::vector<uint16_t> t = RenderIconText("MMMMMMMMM");
  EXPECT_EQ(LitTexelsInRows(t, 0, 16, 32, 64), GlyphPixels('M') * 4);
  EXPECT_EQ(LitTexelsInRows(t, 16, 128, 32, 64), 0);
  // Five lines: the fifth is not drawn.
  t = RenderIconText("A\rA\rA\rA\rA");
  EXPECT_EQ(LitTexelsInRows(t, 0, 128, 96, 128), GlyphPixels('A') * 4);
  EXPECT_EQ(LitTexelsInRows(t, 0, 128, 0, 128), GlyphPixels('A') * 4 * 4);
  // The circle symbol is 32 texels wide; symbol 6 only its left half.
  t = RenderIconText("\xFF" "0");
  EXPECT_EQ(LitTexelsInRows(t, 0, 16, 0, 32), GlyphPixels(256) * 4);
  EXPECT_EQ(LitTexelsInRows(t, 16, 32, 0, 32), GlyphPixels(257) * 4);
  t = RenderIconText("\xFF" "6" "\xFF" "6");
  EXPECT_EQ(LitTexelsInRows(t, 0, 16, 0, 32), GlyphPixels(256 + 12) * 4);
  EXPECT_EQ(LitTexelsInRows(t, 16, 32, 0, 32), GlyphPixels(256 + 12) * 4);  // the next one right after
  // A last 0xFF is the glyph of code 255; a tab moves 8.
  t = RenderIconText("\tA\xFF");
  EXPECT_EQ(LitTexelsInRows(t, 8, 24, 0, 32), GlyphPixels('A') * 4);
  EXPECT_EQ(LitTexelsInRows(t, 24, 40, 0, 32), GlyphPixels(255) * 4);
  // A fourth line pushed on by a wrap lies below the texture and is dropped whole.
  t = RenderIconText(std::string(40, 'M').c_str());
  EXPECT_EQ(LitTexelsInRows(t, 0, 128, 0, 128), GlyphPixels('M') * 4 * 32);
}

TEST(IconModelBytes, AnEmptyTextGivesOneRunAndA352ByteFile) {
  const std::vector<uint8_t> icn = IconModelBytes("");
  ASSERT_EQ(icn.size(), 352u);
  EXPECT_EQ(std::vector<uint8_t>(icn.begin(), icn.begin() + 20),
            (std::vector<uint8_t>{0, 0, 1, 0, 1, 0, 0, 0, 14, 0, 0, 0, 0, 0, 0x80, 0x3F, 12, 0, 0, 0}));
  // Vertex 2: x 10240, y 2048, normal z 4096, u 0, v 4096, colour 128s.
  const std::vector<uint8_t> vertex2 = {0x00, 0x28, 0x00, 0x08, 0, 0, 0, 0, 0, 0, 0, 0, 0x00, 0x10, 0, 0,
                                        0, 0, 0x00, 0x10, 128, 128, 128, 128};
  EXPECT_EQ(std::vector<uint8_t>(icn.begin() + 20 + 48, icn.begin() + 20 + 72), vertex2);
  // Vertex 7 faces away: normal z -4096.
  EXPECT_EQ(icn[20 + 7 * 24 + 12], 0x00);
  EXPECT_EQ(icn[20 + 7 * 24 + 13], 0xF0);
  EXPECT_EQ(std::vector<uint8_t>(icn.begin() + 344, icn.end()), (std::vector<uint8_t>{4, 0, 0, 0, 0x00, 0x40, 0, 0}));
}

TEST(CompressIconTexture, RunsCoverEveryTexelInOrder) {
  std::vector<uint16_t> texels(16384, 0);
  texels[0] = 0xFFFF;
  texels[1] = 0xFFFF;
  texels[16383] = 0xFFFF;
  EXPECT_EQ(CompressIconTexture(texels), (std::vector<uint16_t>{2, 0xFFFF, 16381, 0, 1, 0xFFFF}));
}

}  // namespace
