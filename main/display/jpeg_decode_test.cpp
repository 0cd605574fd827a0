// The decoding bound: hostile headers are refused before decoding, damaged streams stop
// at their first fault, and ordinary pictures of each kind decode.
#include "main/display/jpeg_decode.h"

#include <gtest/gtest.h>

#include <cstring>

#include "main/display/resample.h"
#include "tests/support/jpeg_maker.h"

namespace {

uint32_t Quarters(int x, int y) { return x < 8 ? (y < 8 ? 0xFF0000 : 0x00FF00) : (y < 8 ? 0x0000FF : 0xFFFFFF); }

int Decode(const std::string& jpeg, RgbPicture* picture, int wantedW = 640, int wantedH = 512) {
  return DecodeJpeg(reinterpret_cast<const uint8_t*>(jpeg.data()), jpeg.size(), wantedW, wantedH, picture);
}

long long Memory(const std::string& jpeg) {
  return JpegDecodeMemory(reinterpret_cast<const uint8_t*>(jpeg.data()), jpeg.size(), 640, 512);
}

TEST(JpegDecodeTest, DeclaredSizesWithinAndBeyondTheBound) {
  const std::string progressive = MakeJpeg(16, 16, Quarters, 95, true);
  const std::string baseline = MakeJpeg(16, 16, Quarters);
  // 16000 x 16000 progressive, 4:2:0: luma 2000 x 2000 blocks, chroma 1000 x 1000 each,
  // 128 bytes a block; decoded at 1/8 into 2000 rows of 6000 bytes.
  const std::string bomb = WithClaimedSize(progressive, 16000, 16000);
  EXPECT_EQ(Memory(bomb), 2000LL * 2000 * 128 + 2 * 1000LL * 1000 * 128 + 2000LL * 6000);
  RgbPicture picture;
  EXPECT_EQ(Decode(bomb, &picture), -2);
  EXPECT_EQ(picture.pixels, nullptr);
  // The same size in one scan needs no coefficient buffer: only the 1/8 picture. Its
  // data is missing, so decoding stops at the first fault.
  const std::string big = WithClaimedSize(baseline, 16000, 16000);
  EXPECT_EQ(Memory(big), 2000LL * 6000);
  EXPECT_EQ(Decode(big, &picture), -1);
  // 4000 x 3000 progressive (12 megapixels) fits: 500 x 376 luma blocks, 250 x 188
  // chroma blocks, and the 1/4 picture of 1000 x 750.
  EXPECT_EQ(Memory(WithClaimedSize(progressive, 4000, 3000)),
            500LL * 376 * 128 + 2 * 250LL * 188 * 128 + 750LL * 3000);
}

// A CMYK picture as libjpeg writes one (with the Adobe marker, inks stored inverted):
// the left half (C M Y K stored 255 0 0 255) is red, the right half (0 255 255 255) cyan.
std::string CmykJpeg() {
  return EncodeJpeg(16, 16, 4, JCS_CMYK, [](int x, int, uint8_t* cmyk) {
    const uint8_t left[4] = {255, 0, 0, 255}, right[4] = {0, 255, 255, 255};
    std::memcpy(cmyk, x < 8 ? left : right, 4);
  }, 95, false);
}

TEST(JpegDecodeTest, CmykPicturesComeOutAsRgb) {
  RgbPicture picture;
  ASSERT_EQ(Decode(CmykJpeg(), &picture), 0);
  EXPECT_EQ(picture.width, 16);
  const uint8_t* p = picture.pixels + 8 * RgbRowBytes(16);
  EXPECT_GT(p[2 * 3], 200);       // red
  EXPECT_LT(p[2 * 3 + 1], 60);
  EXPECT_LT(p[12 * 3], 60);       // cyan: no red, green and blue
  EXPECT_GT(p[12 * 3 + 1], 200);
  EXPECT_GT(p[12 * 3 + 2], 200);
  FreeImage(picture.pixels);
}

TEST(JpegDecodeTest, PicturesOfEachKind) {
  const struct {
    const char* name;
    std::string jpeg;
    int result, width, height;
  } cases[] = {
      {"baseline", MakeJpeg(16, 16, Quarters), 0, 16, 16},
      {"progressive", MakeJpeg(16, 16, Quarters, 95, true), 0, 16, 16},
      {"1 x 1", MakeJpeg(1, 1, [](int, int) { return 0x808080u; }), 0, 1, 1},
      {"truncated", MakeJpeg(64, 64, Quarters).substr(0, 300), -1, 0, 0},
      {"not a JPEG", "GIF89a this is no picture", -1, 0, 0},
      {"empty", "", -1, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    RgbPicture picture;
    EXPECT_EQ(Decode(c.jpeg, &picture), c.result);
    EXPECT_EQ(picture.width, c.width);
    EXPECT_EQ(picture.height, c.height);
    if (c.result == 0 && c.width == 16) {
      const uint8_t* p = picture.pixels;
      const int row = RgbRowBytes(16);
      EXPECT_GT(p[2 * row + 2 * 3], 200);           // red top left
      EXPECT_GT(p[12 * row + 2 * 3 + 1], 200);      // green bottom left
      EXPECT_GT(p[2 * row + 12 * 3 + 2], 200);      // blue top right
      EXPECT_LT(p[2 * row + 12 * 3], 60);
    }
    FreeImage(picture.pixels);
  }
}

}  // namespace
