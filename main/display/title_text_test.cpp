#include "main/display/title_text.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include "tests/support/display_fixture.h"

namespace {

using Kind = DrawLogEntry::Kind;
using TitleTextTest = DisplayFixture;

TEST(TitleGlyphIndex, EucConversionAndGaps) {
  EXPECT_EQ(TitleGlyphIndex(0x889F), 524);  // EUC 0xB0A1: 1410 less 886 gap entries
  EXPECT_EQ(TitleGlyphIndex(0x8140), 0);    // the ideographic space, EUC 0xA1A1
  EXPECT_EQ(TitleGlyphIndex(0x81AD), -1);   // EUC 0xA2AF lies in the first gap
}

TEST(TitleToAscii, FullWidthLettersAndUnknownCodes) {
  char out[32];
  TitleToAscii(out, "\x82\x60\x82\x61\x82\x50");
  EXPECT_STREQ(out, "AB1");
  TitleToAscii(out, "x\x88\x9Fy");
  EXPECT_STREQ(out, "x_y");
  TitleToAscii(out, "end\x82");  // a lone high byte at the end is copied
  EXPECT_STREQ(out, "end\x82");
  TitleToAscii(out, "\x81\x40\x81\x97\x81\x8B");
  EXPECT_STREQ(out, " @\xB0");
}

TEST_F(TitleTextTest, WithoutTheTitleFontSubstitutesAreDrawn) {
  SetTitleFont(nullptr);
  EXPECT_EQ(PrintTitleText("\x82\x60", 100, 100, 0, false), 108);
  EXPECT_EQ(PrintTitleText("\x81\xA2", 100, 100, 0, false), 116);  // triangle symbol
  EXPECT_EQ(PrintTitleText("\x88\x9F", 100, 100, 0, false), 108);  // "_"
  EXPECT_EQ(PrintTitleText("A\x99", 100, 100, 0, false), 116);      // lone byte: one glyph
}

TEST_F(TitleTextTest, WithTheTitleFontGlyphsAreNinePixelsAndLettersSitLower) {
  uint8_t* font = static_cast<uint8_t*>(std::calloc(kTitleFontSize, 1));
  ASSERT_NE(font, nullptr);
  const int indexA = TitleGlyphIndex(0x8260);
  ASSERT_GE(indexA, 0);
  font[indexA * 8] = 0x80;  // the top-left pixel of full-width A
  font[524 * 8 + 7] = 0x01;
  SetTitleFont(font);
  EXPECT_EQ(PrintTitleText("\x82\x60\x88\x9F", 100, 100, 0, false), 118);
  EXPECT_EQ(PrintTitleText("\x81\xA2", 100, 100, 0, false), 116);  // symbols stay 16 wide

  ClearScreen(0x000000);
  PrintTitleText("\x82\x60\x88\x9F", 100, 100, 0xFFFFFF, true);
  Present();
  // Row 0 of A is drawn 2 lines tall at y' + 2r - 2 with y' = y + 1.
  EXPECT_EQ(Pixel(100, 99), 0xFFFFFFu);
  EXPECT_EQ(Pixel(100, 100), 0xFFFFFFu);
  EXPECT_EQ(Pixel(100, 98), 0u);
  // The kanji (0x889F, above 0x829A) sits at y: its row 7 lands on lines 112 and 113.
  EXPECT_EQ(Pixel(109 + 7, 112), 0xFFFFFFu);
  EXPECT_EQ(Pixel(109 + 7, 113), 0xFFFFFFu);
  ReleaseTitleFont();
  EXPECT_EQ(titleFont, nullptr);
}

}  // namespace
