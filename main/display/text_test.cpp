#include "main/display/text.h"

#include <gtest/gtest.h>

#include <string>

#include "main/data/builtin_font.h"
#include "main/display/font.h"
#include "tests/support/display_fixture.h"

namespace {

using Kind = DrawLogEntry::Kind;
using TextTest = DisplayFixture;

TEST_F(TextTest, AdvanceNarrowsForLongTextsAndClipsAtTheRight) {
  struct Case {
    size_t length;
    int maxWidth;
    int endX;          // result
    size_t printed;    // bytes of the logged run
  };
  const Case cases[] = {
      {10, 0, 16 + 80, 10},    // 8 pixels each
      {76, 0, 16 + 608, 76},   // 8 x 76 = 608 fits
      {80, 0, 16 + 560, 80},   // 7 x 80 = 560
      {100, 0, 616, 100},      // 6 x 100 = 600
      {150, 0, 621, 121},      // 5: stops after the 121st character (621 > 616)
      {20, 100, 16 + 100, 20}, // maxWidth 100: 5 x 20
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.length);
    ClearScreen(GuiColour(1));
    const std::string text(c.length, 'A');
    EXPECT_EQ(PrintText(text.c_str(), 16, 100, GuiColour(4), true, c.maxWidth), c.endX);
    const auto texts = OfKind(Present(), Kind::Text);
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0].bytes.size(), c.printed);
    EXPECT_EQ(PrintText(text.c_str(), 16, 100, 0, false, c.maxWidth), c.endX);
  }
}

TEST_F(TextTest, SymbolCodes) {
  // Measuring the circle symbol and ":OK" gives 16 + 3 x 8.
  EXPECT_EQ(PrintText("\xFF" "0:OK", 100, 50, 0, false), 140);
  EXPECT_EQ(PrintText("\xFF" "Z", 100, 50, 0, false), 100);     // unknown code: nothing
  EXPECT_EQ(PrintText("AB\xFF", 100, 50, 0, false), 116);       // a lone 0xFF ends the text
  EXPECT_EQ(PrintText("\xFF" "=", 100, 50, 0, false), 116);     // "=" is the last code

  // The circle symbol is the special glyph pair 256/257 side by side.
  ClearScreen(0x000000);
  PrintText("\xFF" "0", 100, 50, 0xFFFFFF, true);
  Present();
  for (int r = 0; r < 16; ++r) {
    for (int c = 0; c < 16; ++c) {
      const uint8_t row = kBuiltinFont[c < 8 ? 256 : 257][r];
      const bool set = (row >> (7 - (c % 8))) & 1;
      EXPECT_EQ(Pixel(100 + c, 50 + r - 1) == 0xFFFFFF, set) << "row " << r << " column " << c;
    }
  }
}

TEST_F(TextTest, SymbolWhoseFirstHalfCrossesTheLimitIsNotCompleted) {
  // From x = 612 the first half ends at 620 > 616: only glyph 256 is drawn.
  ClearScreen(0x000000);
  EXPECT_EQ(PrintText("\xFF" "0X", 612, 100, 0xFFFFFF, true), 620);
  Present();
  bool rightHalf = false;
  for (int y = 90; y < 120; ++y)
    for (int x = 620; x < 640; ++x) rightHalf |= Pixel(x, y) != 0;
  EXPECT_FALSE(rightHalf);
}

TEST_F(TextTest, GlyphsAreDrawnAsVerticalRunsOneLineUp) {
  // Code 127 is a box: rows FF FF, C3 x 12, FF FF. Columns 0, 1, 6, 7 are one run of 16;
  // columns 2 to 5 two runs of 2.
  ClearScreen(0x000000);
  DrawGlyph(127, 200, 100, 0x00FF00);
  const auto& log = Present();
  const auto glyphs = OfKind(log, Kind::Glyph);
  ASSERT_EQ(glyphs.size(), 1u);
  EXPECT_EQ(glyphs[0].code, 127);
  EXPECT_EQ(OfKind(log, Kind::Fill).size(), 1u);  // glyph pixels are not logged as fills
  EXPECT_EQ(Pixel(200, 99), 0x00FF00u);   // row 0 lands on y - 1
  EXPECT_EQ(Pixel(200, 114), 0x00FF00u);  // row 15
  EXPECT_EQ(Pixel(200, 115), 0u);
  EXPECT_EQ(Pixel(203, 101), 0u);         // inside the box
  EXPECT_EQ(Pixel(203, 100), 0x00FF00u);  // row 1
}

TEST_F(TextTest, CodesOutsideTheFontDrawTheUnderscore) {
  for (int code : {292, 500, 95}) {
    ClearScreen(0x000000);
    DrawGlyph(code, 0, 100, 0xFFFFFF);
    Present();
    for (int r = 0; r < 16; ++r)
      EXPECT_EQ(Pixel(3, 100 + r - 1) != 0, r == 12 || r == 13) << code << " row " << r;
  }
}

TEST_F(TextTest, WithoutInterlaceGlyphsLandOnEvenLines) {
  CurrentSettings().Screen_Interlace = 0;
  ApplyScreenSettings(false);
  ClearScreen(GuiColour(1));
  PrintText("odd", 16, 57, 0, true);
  const auto texts = OfKind(Present(), Kind::Text);
  ASSERT_EQ(texts.size(), 1u);
  EXPECT_EQ(texts[0].y1, 56);
}

// Without interlace only every second line reaches the screen: the letters' rows come in
// pairs, so the picture of a text still shows each of them (here "Ag", as the eye sees it).
TEST_F(TextTest, WithoutInterlaceEveryRowOfALetterIsShown) {
  CurrentSettings().Screen_Interlace = 0;
  ApplyScreenSettings(false);
  ClearScreen(0x000000);
  PrintText("Ag", 16, 100, 0xFFFFFF, true);
  Present();
  const char* const picture[8] = {
      "..###...........",
      ".#...#..........",
      ".#...#....####..",
      ".#####...#...#..",
      ".#...#...#...#..",
      ".#...#....####..",
      ".#...#.......#..",
      "..........###...",
  };
  for (int line = 0; line < 16; ++line)
    for (int column = 0; column < 16; ++column)
      EXPECT_EQ(Pixel(16 + column, 100 + line) != 0, picture[line / 2][column] == '#')
          << "line " << line << " column " << column;
}

}  // namespace
