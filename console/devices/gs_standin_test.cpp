/*
 * Draws through the graphics kit's calls, flips, and compares the presented log and pixels with
 * expected values. The fixture resets the shared state and sets up an NTSC screen before each of
 * its tests. Covered are the log's line format, its restart on a full cover, line doubling without
 * interlace, texture sampling and the limit of video memory.
 */
#include "console/devices/gs_standin.h"

#include <gtest/gtest.h>

#include "main/platform/draw_log.h"
#include "main/platform/gskit.h"
#include "tests/support/temp_folder.h"

namespace {

using Kind = DrawLogEntry::Kind;

TEST(DrawLogFormat, LinesOfEachKind) {
  struct Case {
    DrawLogEntry entry;
    const char* line;
  };
  // In the second row the literal is split after \xFF, as the 4 would otherwise be read as another
  // hex digit.
  const Case cases[] = {
      {{Kind::Text, 16, 32, 0, 0, 0x000060, "Loaded \"x\"", 0}, "text 16 32 0x00000060 \"Loaded \"x\"\""},
      {{Kind::Text, 0, 0, 0, 0, 0x80404040, "\xFF" "4 a\\b\n", 0},
       "text 0 0 0x80404040 \"\\xFF4 a\\x5Cb\\x0A\""},
      {{Kind::Glyph, 27, 72, 0, 0, 0, {}, 267}, "glyph 27 72 0x00000000 267"},
      {{Kind::Fill, 16, 50, 624, 52, 0x404040, {}, 0}, "fill 16 50 624 52 0x00404040"},
      {{Kind::Texture, 0, 0, 640, 448, 0x80808080, {}, 0}, "texture 0 0 640 448 0x80808080"},
  };
  for (const Case& c : cases) EXPECT_EQ(FormatDrawLogEntry(c.entry), c.line);
}

struct GsStandinTest : ::testing::Test {
  GSGLOBAL* gs = nullptr;
  void SetUp() override {
    GsStandinReset();
    gs = gsKit_init_global_custom(0x180000, 0x40000);
    gsKit_init_screen(gs);
  }
};

TEST_F(GsStandinTest, LogStartsAgainWhenTheBufferIsCoveredWhole) {
  gsKit_prim_sprite(gs, 0, 0, 10, 10, 0, 0x112233);
  gsKit_sync_flip(gs);
  ASSERT_EQ(GsPresentedLog().size(), 1u);
  // Double buffering: the next frame is drawn into the other buffer.
  gsKit_prim_sprite(gs, 0, 0, 640, 448, 0, 0x808080);
  DrawLogText(16, 16, 0, "abc", 3);
  DrawLogGlyphsBegin();
  gsKit_prim_sprite(gs, 20, 20, 21, 30, 0, 0);  // glyph pixels are not fills
  DrawLogGlyphsEnd();
  gsKit_sync_flip(gs);
  const auto& log = GsPresentedLog();
  // The full-screen fill and the text; the sprite drawn between the glyph calls must not appear.
  ASSERT_EQ(log.size(), 2u);
  EXPECT_EQ(log[0].kind, Kind::Fill);
  EXPECT_EQ(log[1].bytes, "abc");
  EXPECT_EQ(GsPresentedLogText(), "fill 0 0 640 448 0x00808080\ntext 16 16 0x00000000 \"abc\"\n");
  // Nothing was drawn since the last flip, so this also shows that flipping leaves the logs alone.
  gsKit_sync_flip(gs);  // back to the first buffer, which still shows its one fill
  EXPECT_EQ(GsPresentedLog().size(), 1u);
}

TEST_F(GsStandinTest, WithoutInterlaceEvenLinesAreShownTwice) {
  gsKit_prim_sprite(gs, 0, 0, 640, 448, 0, 0x000000);
  gsKit_prim_sprite(gs, 0, 11, 640, 12, 0, 0xFFFFFF);  // an odd line only
  gsKit_prim_sprite(gs, 0, 20, 640, 21, 0, 0x0000FF);  // an even line only
  gsKit_sync_flip(gs);
  EXPECT_EQ(GsShownPixel(5, 11) & 0xFFFFFF, 0xFFFFFFu);
  // The mode stays NTSC and with it the height, so the presented pixels survive and only the way
  // they are shown changes.
  SetGsCrt(GS_NONINTERLACED, GS_MODE_NTSC, GS_FRAME);
  EXPECT_EQ(GsShownPixel(5, 11) & 0xFFFFFF, 0u);
  EXPECT_EQ(GsShownPixel(5, 21) & 0xFFFFFF, 0x0000FFu);
  TempFolder temp;
  // Needs a build with PNG support; without it GsWritePng returns -3.
  EXPECT_EQ(GsWritePng(temp / "frame.png"), 0);
  // A PNG file starts with the byte 0x89, followed by these three letters.
  EXPECT_EQ(temp.Read("frame.png").substr(1, 3), "PNG");
  // The folder does not exist, so the file cannot be opened.
  EXPECT_LT(GsWritePng(temp / "missing/frame.png"), 0);
}

TEST_F(GsStandinTest, TexturesAreModulatedAndClipped) {
  // Both texels of a row are alike, so the colours checked below depend on the texture row and not
  // on the column.
  uint8_t texels[2 * 2 * 3] = {200, 100, 50, 200, 100, 50, 10, 20, 30, 10, 20, 30};
  GSTEXTURE texture{2, 2, GS_PSM_CT24, GS_FILTER_NEAREST, texels, 0};
  texture.Vram = gsKit_vram_alloc(gs, gsKit_texture_size(2, 2, GS_PSM_CT24), GSKIT_ALLOC_USERBUFFER);
  gsKit_texture_upload(gs, &texture);
  // Twice as bright (0x100 would be; 0xFF is near it) and clipped at the left edge.
  gsKit_prim_sprite_texture(gs, &texture, -2, 0, 0, 0, 2, 2, 2, 2, 0, GS_SETREG_RGBAQ(0xFF, 0xFF, 0x40, 0x80, 0));
  gsKit_sync_flip(gs);
  const uint32_t p = GsShownPixel(0, 0) & 0xFFFFFF;
  EXPECT_EQ(p & 0xFF, 255u);                 // 200 x 255 / 128, limited
  EXPECT_EQ((p >> 8) & 0xFF, 199u);          // 100 x 255 / 128
  EXPECT_EQ((p >> 16) & 0xFF, 25u);          // 50 x 64 / 128
  EXPECT_EQ(GsShownPixel(0, 1) & 0xFF, 19u); // second texture row
  // The right edge x = 2 is no longer part of the sprite, so the buffer's black shows.
  EXPECT_EQ(GsShownPixel(2, 0) & 0xFFFFFF, 0u);
}

TEST_F(GsStandinTest, VideoMemoryRunsOut) {
  // 640 x 512 x 3 = 983040 bytes. Four of these take 3932160 of the 4194304 bytes, and the 262144
  // left are too few for a fifth.
  const unsigned screen = gsKit_texture_size(640, 512, GS_PSM_CT24);
  EXPECT_NE(gsKit_vram_alloc(gs, screen, GSKIT_ALLOC_USERBUFFER), GSKIT_ALLOC_ERROR);
  EXPECT_NE(gsKit_vram_alloc(gs, screen, GSKIT_ALLOC_USERBUFFER), GSKIT_ALLOC_ERROR);
  EXPECT_NE(gsKit_vram_alloc(gs, screen, GSKIT_ALLOC_USERBUFFER), GSKIT_ALLOC_ERROR);
  EXPECT_NE(gsKit_vram_alloc(gs, screen, GSKIT_ALLOC_USERBUFFER), GSKIT_ALLOC_ERROR);
  EXPECT_EQ(gsKit_vram_alloc(gs, screen, GSKIT_ALLOC_USERBUFFER), GSKIT_ALLOC_ERROR);
  gsKit_vram_clear(gs);
  EXPECT_EQ(gsKit_vram_alloc(gs, screen, GSKIT_ALLOC_USERBUFFER), 0u);
}

}  // namespace
