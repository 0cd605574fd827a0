/*
 * Checks skin loading from a JPEG on the emulated device through to the pixels and draw log of a
 * presented frame. The tests write pictures into the temporary device folder, point the settings
 * at them and call the loading functions. They then compare the flags, the handed-out textures and
 * the kind of the first log entry, which is a texture when a skin is drawn and a fill otherwise.
 * Further tests cover reduced decoding, the memory of refused paths and the viewer icons.
 */
#include "main/display/skin.h"

#include <gtest/gtest.h>

#include <cstdio>

#include "console/iop/iomanager.h"
#include "main/platform/gskit.h"
#include "main/config/settings.h"
#include "main/display/jpeg_decode.h"
#include "main/display/resample.h"
#include "tests/support/display_fixture.h"
#include "tests/support/jpeg_maker.h"

namespace {

using Kind = DrawLogEntry::Kind;

struct SkinTest : DisplayFixture {
  // Writes the picture to the folder that stands for the mass: device and makes it the plain skin,
  // without loading it.
  void Skin(const std::string& name, const std::string& bytes) {
    temp.Write("console/mass/" + name, bytes);
    std::snprintf(CurrentSettings().SKIN_FILE, kPathSize, "mass:%s", name.c_str());
  }
};

// Left half red-ish (200, 40, 40), right half blue-ish (40, 40, 200).
uint32_t Halves(int x, int) { return x < 320 ? 0xC82828 : 0x2828C8; }

TEST_F(SkinTest, SkinIsDrawnUnderScreensWithItsBrightness) {
  Skin("SKIN.JPG", MakeJpeg(640, 448, Halves));
  ASSERT_TRUE(LoadSkinPicture(kSkinCurrent));
  EXPECT_TRUE(skinLoaded);
  EXPECT_EQ(IomanOpenDescriptorCount(), 0);

  struct Case {
    int brightness;
    int scale;  // modulation level
  };
  // A level of 128 leaves colours unchanged. For the component 200, level 32 gives 200 * 32 / 128
  // = 50, and level 224 gives 350, which is limited to 255.
  for (const Case& c : {Case{50, 128}, Case{0, 32}, Case{100, 224}}) {
    SCOPED_TRACE(c.brightness);
    CurrentSettings().SKIN_Brightness = c.brightness;
    ClearScreen(GuiColour(1));
    const auto& log = Present();
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(log[0].kind, Kind::Texture);
    EXPECT_EQ(log[0].colour & 0xFF, static_cast<uint32_t>(c.scale));
    // Pixel() holds red in the low byte and blue in bits 16 to 23, the reverse of the colours
    // given to MakeJpeg.
    const uint32_t left = Pixel(100, 200);
    const int red = static_cast<int>(left & 0xFF);
    EXPECT_NEAR(red, std::min(255, 200 * c.scale / 128), 6);
    const int blue = static_cast<int>((Pixel(500, 200) >> 16) & 0xFF);
    EXPECT_NEAR(blue, std::min(255, 200 * c.scale / 128), 6);
    // The brightness colour is neutral again after drawing.
    EXPECT_EQ(CurrentBrightnessColour() & 0xFF, 128u);
  }

  // A popup on an opaque setting is filled, otherwise it shows the picture.
  ClearScreen(GuiColour(1));
  CurrentSettings().Popup_Opaque = 1;
  FillPopup(GuiColour(1), 10, 10, 20, 20);
  CurrentSettings().Popup_Opaque = 0;
  FillPopup(GuiColour(1), 30, 10, 40, 20);
  const auto& log = Present();
  // The entries are the cleared background followed by the two popups, in drawing order.
  ASSERT_EQ(log.size(), 3u);
  EXPECT_EQ(log[1].kind, Kind::Fill);
  EXPECT_EQ(log[2].kind, Kind::Texture);
}

TEST_F(SkinTest, PicturesThatCannotBeUsedLeavePlainFills) {
  const std::string good = MakeJpeg(64, 48, Halves);
  struct Case {
    const char* what;
    std::string bytes;
  };
  const Case cases[] = {
      {"not a JPEG", "GIF89a this is no picture at all"},
      {"truncated", good.substr(0, good.size() / 2)},
      {"wider but lower than the screen", MakeJpeg(800, 400, Halves)},
      {"20000 x 20000", WithClaimedSize(good, 20000, 20000)},
      {"empty", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Skin("BAD.JPG", c.bytes);
    EXPECT_FALSE(LoadSkinPicture(kSkinCurrent));
    EXPECT_FALSE(skinLoaded);
    ClearScreen(GuiColour(1));
    EXPECT_EQ(Present()[0].kind, Kind::Fill);
  }
  // An empty path is turned down before any file is opened.
  CurrentSettings().SKIN_FILE[0] = '\0';
  EXPECT_FALSE(LoadSkinPicture(kSkinCurrent));
  EXPECT_EQ(IomanOpenDescriptorCount(), 0);
}

TEST_F(SkinTest, GuiSkinForTheMainMenuAndPlainSkinElsewhere) {
  Settings& s = CurrentSettings();
  temp.Write("console/mass/GUI.JPG", MakeJpeg(640, 448, [](int, int) { return 0x00C800u; }));
  std::snprintf(s.GUI_SKIN_FILE, kPathSize, "mass:GUI.JPG");
  // With no plain skin configured, a loaded picture can only be the GUI skin.
  s.SKIN_FILE[0] = '\0';
  SelectGuiSkin();
  EXPECT_TRUE(guiSkinInUse);
  EXPECT_TRUE(skinLoaded);
  SelectPlainSkin();  // the file browser and the other screens
  EXPECT_FALSE(guiSkinInUse);
  EXPECT_FALSE(skinLoaded);
  SelectGuiSkin();
  EXPECT_TRUE(skinLoaded);

  EXPECT_TRUE(LoadSkinPicture(kSkinPreviewGui));
  EXPECT_TRUE(previewLoaded);
  EXPECT_NE(PreviewTexture(), nullptr);
  // The failed plain preview also withdraws the GUI preview loaded just before, as both use the
  // same texture.
  EXPECT_FALSE(LoadSkinPicture(kSkinPreviewPlain));
  EXPECT_EQ(PreviewTexture(), nullptr);
}

TEST_F(SkinTest, LargePicturesAreDecodedReducedAndStillShrink) {
  const std::string big = MakeJpeg(2600, 1800, [](int, int) { return 0x808080u; }, 50);
  RgbPicture picture;
  // 2600 x 1800 is reduced to a quarter; an eighth would be 325 x 225, smaller than the screen in
  // both directions.
  ASSERT_EQ(DecodeJpeg(reinterpret_cast<const uint8_t*>(big.data()), big.size(), 640, 448, &picture), 0);
  EXPECT_EQ(picture.width, 650);  // a quarter: still as big as the screen
  EXPECT_EQ(picture.height, 450);
  FreeImage(picture.pixels);
}

TEST_F(SkinTest, APictureThatFailedIsNotDecodedAgainUntilItsPathChanges) {
  // A progressive picture declaring 16000 x 16000 pixels is refused before decoding.
  const std::string good = MakeJpeg(640, 448, Halves);
  // The small file only claims its huge size, so the refusal is tested without building a huge
  // picture.
  Skin("SKIN.JPG", WithClaimedSize(MakeJpeg(16, 16, Halves, 95, true), 16000, 16000));
  EXPECT_FALSE(LoadSkinPicture(kSkinCurrent));
  // The same path is not read again, even after the file was mended...
  temp.Write("console/mass/SKIN.JPG", good);
  EXPECT_FALSE(LoadSkinPicture(kSkinCurrent));
  // ...until the path changes; a missing file is not remembered.
  Skin("OTHER.JPG", good);
  // Loading another path clears the remembered refusal, which is why SKIN.JPG can load in the next
  // step.
  EXPECT_TRUE(LoadSkinPicture(kSkinCurrent));
  Skin("SKIN.JPG", good);
  EXPECT_TRUE(LoadSkinPicture(kSkinCurrent));
  std::snprintf(CurrentSettings().SKIN_FILE, kPathSize, "mass:LATER.JPG");
  // With no data read, nothing is decoded and no refusal is stored, so the same path works once
  // the file exists.
  EXPECT_FALSE(LoadSkinPicture(kSkinCurrent));
  temp.Write("console/mass/LATER.JPG", good);
  EXPECT_TRUE(LoadSkinPicture(kSkinCurrent));
}

TEST_F(SkinTest, ViewerIconsBecomeTexturesWithTransparentSurroundings) {
  UploadViewerIcons();
  const GSTEXTURE* folder = ViewerIconTexture(0);
  ASSERT_NE(folder, nullptr);
  ASSERT_NE(ViewerIconTexture(1), nullptr);
  ClearScreen(0x000000);
  // The colour 0x80 in each channel is neutral, so the icon's own texels reach the screen
  // unchanged.
  gsKit_prim_sprite_texture(gsGlobal, folder, 0, 0, 0, 0, 16, 16, 16, 16, 0, 0x80808080);
  Present();
  EXPECT_EQ(Pixel(0, 0), 0u);   // transparent corner keeps the background
  EXPECT_NE(Pixel(4, 8), 0u);   // inside the folder
}

}  // namespace
