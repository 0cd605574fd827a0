// Sizes, aspects, fitting, zoom windows and rotation worked out by hand.
#include "main/viewer/picture_geometry.h"

#include <gtest/gtest.h>

#include "main/display/resample.h"
#include "main/display/screen.h"
#include "main/viewer/rotate_picture.h"

namespace {

TEST(PictureGeometryTest, TextureSizesAndAspects) {
  EXPECT_EQ(PictureTextureSize(1600, 1200, false).width, 640);
  EXPECT_EQ(PictureTextureSize(1600, 1200, false).height, 512);
  EXPECT_EQ(PictureTextureSize(1200, 1600, false).width, 512);
  EXPECT_EQ(PictureTextureSize(100, 100, true).width, 696);  // square counts as not wider
  EXPECT_EQ(PictureTextureSize(100, 100, true).height, 928);
  EXPECT_NEAR(DisplayAspect(1600, 1200, kTvModeNtsc), 1.4285714f, 1e-5);
  EXPECT_NEAR(DisplayAspect(1200, 1600, kTvModeNtsc), 0.8452381f, 1e-5);
  EXPECT_NEAR(DisplayAspect(1600, 1200, kTvModePal), 1.25f, 1e-5);
}

TEST(PictureGeometryTest, FittingInsideTheFrame) {
  // NTSC frame area 16..624 x 50..412: 608 x 362. At aspect 1.4285714 the picture is
  // 362 * 1.4285714 = 517.14 wide: margins of 45.43 left and right.
  const ScreenRect fit = FitPicture({16, 50, 624, 412}, 1.4285714f);
  EXPECT_NEAR(fit.x1, 61.43f, 0.01);
  EXPECT_NEAR(fit.x2, 578.57f, 0.01);
  EXPECT_FLOAT_EQ(fit.y1, 50);
  EXPECT_FLOAT_EQ(fit.y2, 412);
  // A very wide picture gets margins above and below: 608 / 4 = 152 high.
  const ScreenRect wide = FitPicture({16, 50, 624, 412}, 4.0f);
  EXPECT_FLOAT_EQ(wide.y1, 50 + 105);
  EXPECT_FLOAT_EQ(wide.x1, 16);
}

TEST(PictureGeometryTest, ZoomWindows) {
  const struct {
    float zoom, pan, start, end;
  } cases[] = {
      {1.0f, 0.5f, 0, 640},           // zoom 1 shows everything
      {2.0f, 0.0f, 160, 480},         // half the axis, centred
      {2.0f, 0.95f, 312, 632},        // 0.4875 T to 0.9875 T
      {2.0f, -0.95f, 8, 328},
      {3.0f, 0.0f, 320, 320},         // a single point
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.zoom);
    const TextureSpan span = TextureWindow(640, c.zoom, c.pan);
    EXPECT_NEAR(span.start, c.start, 1e-3);
    EXPECT_NEAR(span.end, c.end, 1e-3);
  }
}

TEST(RotatePictureTest, QuarterTurnsOfAnAsymmetricPicture) {
  // 3 x 2: row 0 = A B C, row 1 = D E F (one byte value per pixel, in all channels).
  const int w = 3, h = 2, row = RgbRowBytes(w);
  std::vector<uint8_t> in(static_cast<size_t>(row) * h, 0);
  const char names[2][3] = {{'A', 'B', 'C'}, {'D', 'E', 'F'}};
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      for (int k = 0; k < 3; ++k) in[y * row + x * 3 + k] = static_cast<uint8_t>(names[y][x]);
  const auto read = [](const uint8_t* p, int width, int height) {
    std::string s;
    for (int y = 0; y < height; ++y) {
      for (int x = 0; x < width; ++x) s += static_cast<char>(p[y * RgbRowBytes(width) + x * 3]);
      s += '|';
    }
    return s;
  };
  uint8_t* cw = RotatePicture(in.data(), w, h, 1);
  EXPECT_EQ(read(cw, 2, 3), "DA|EB|FC|");  // clockwise: the left column becomes the top row
  uint8_t* ccw = RotatePicture(in.data(), w, h, 3);
  EXPECT_EQ(read(ccw, 2, 3), "CF|BE|AD|");
  EXPECT_EQ(RotatePicture(in.data(), w, h, 2), nullptr);
  FreeImage(cw);
  FreeImage(ccw);
}

}  // namespace
