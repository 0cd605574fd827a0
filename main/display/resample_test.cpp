/*
 * Checks the resizer on small pictures whose averages can be worked out by hand. Picture builds a
 * source with padded rows, ResampleImage returns a buffer the test must free, and At reads single
 * channels from it.
 */
#include "main/display/resample.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

std::vector<uint8_t> Picture(int width, int height, uint8_t (*value)(int x, int y, int channel)) {
  // Padding bytes hold 0xEE, so a resizer that read them as colour would give wrong values. A row
  // of 7 pixels has 21 colour bytes and 3 of padding.
  std::vector<uint8_t> p(static_cast<size_t>(RgbRowBytes(width)) * height, 0xEE);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      for (int c = 0; c < 3; ++c) p[y * RgbRowBytes(width) + x * 3 + c] = value(x, y, c);
  return p;
}

uint8_t At(const uint8_t* p, int width, int x, int y, int c) {
  return p[y * RgbRowBytes(width) + x * 3 + c];
}

TEST(ResampleImage, UniformColourSurvivesEverySize) {
  // White is the hardest case for the 32-bit sums: 255 x 4096 x 4096 is 4278190080, just below
  // 2^32, and its top byte is 255 again.
  const auto white = Picture(7, 5, [](int, int, int) -> uint8_t { return 255; });
  for (auto [w, h] : {std::pair{3, 2}, {7, 5}, {20, 11}, {640, 448}, {1, 1}}) {
    uint8_t* out = ResampleImage(white.data(), 7, 5, w, h);
    ASSERT_NE(out, nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(out) % 128, 0u);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) ASSERT_EQ(At(out, w, x, y, 1), 255) << w << "x" << h;
    FreeImage(out);
  }
}

TEST(ResampleImage, ShrinkingAveragesTheCoveredArea) {
  // 4 x 2 picture: left half 0, right half 200 -> 2 x 1 gives 0 and 200; 1 x 1 gives 100.
  const auto halves = Picture(4, 2, [](int x, int, int) -> uint8_t { return x < 2 ? 0 : 200; });
  uint8_t* two = ResampleImage(halves.data(), 4, 2, 2, 1);
  ASSERT_NE(two, nullptr);
  EXPECT_EQ(At(two, 2, 0, 0, 0), 0);
  EXPECT_NEAR(At(two, 2, 1, 0, 0), 200, 1);
  FreeImage(two);
  uint8_t* one = ResampleImage(halves.data(), 4, 2, 1, 1);
  ASSERT_NE(one, nullptr);
  EXPECT_NEAR(At(one, 1, 0, 0, 2), 100, 1);
  FreeImage(one);
  // 3 -> 2: the middle source pixel is shared half and half.
  const auto three = Picture(3, 1, [](int x, int, int) -> uint8_t { return x == 1 ? 240 : 0; });
  // The shares are rounded down as they add up: the left pixel gives the middle one 1366 of 4096
  // and gets 80, the right one gives it 1365 and gets 79. Hence the tolerance of 1.
  uint8_t* shared = ResampleImage(three.data(), 3, 1, 2, 1);
  ASSERT_NE(shared, nullptr);
  EXPECT_NEAR(At(shared, 2, 0, 0, 0), 80, 1);  // (0 + 240 / 2) / 1.5
  EXPECT_NEAR(At(shared, 2, 1, 0, 0), 80, 1);
  FreeImage(shared);
}

TEST(ResampleImage, EnlargingSpreadsEachPixel) {
  const auto two = Picture(2, 1, [](int x, int, int) -> uint8_t { return x == 0 ? 0 : 250; });
  // Each new pixel lies wholly inside one source pixel, so the edge between x = 1 and x = 2 stays
  // sharp instead of being blended.
  uint8_t* four = ResampleImage(two.data(), 2, 1, 4, 2);
  ASSERT_NE(four, nullptr);
  EXPECT_EQ(At(four, 4, 0, 1, 0), 0);
  EXPECT_EQ(At(four, 4, 1, 0, 0), 0);
  EXPECT_NEAR(At(four, 4, 2, 0, 0), 250, 1);
  FreeImage(four);
}

TEST(ResampleImage, MixedDirectionsAndBadSizesAreRefused) {
  const auto p = Picture(800, 400, [](int, int, int) -> uint8_t { return 1; });
  EXPECT_EQ(ResampleImage(p.data(), 800, 400, 640, 448), nullptr);  // wider but lower
  EXPECT_EQ(ResampleImage(p.data(), 400, 800, 448, 640), nullptr);
  EXPECT_EQ(ResampleImage(p.data(), 0, 400, 640, 448), nullptr);
  EXPECT_EQ(ResampleImage(p.data(), 800, 400, 0, 448), nullptr);
  EXPECT_EQ(ResampleImage(nullptr, 800, 400, 640, 448), nullptr);
  // An unchanged axis counts as neither enlarged nor shrunk, so it goes with either direction.
  uint8_t* same = ResampleImage(p.data(), 800, 400, 800, 300);  // width kept, height shrunk
  EXPECT_NE(same, nullptr);
  FreeImage(same);
}

}  // namespace
