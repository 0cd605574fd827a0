#include "main/display/resample.h"

#include <cstdlib>
#include <new>
#include <vector>

namespace {

constexpr uint32_t kWholePixel = 4096;

// For one axis: per destination pixel, the source pixels it covers and their shares in
// 4096ths. The shares of one destination pixel add up to exactly 4096, so a uniform
// picture keeps its colour.
struct AxisWeights {
  std::vector<uint32_t> first;   // per destination pixel: index into taps
  std::vector<uint32_t> count;
  std::vector<uint32_t> source;  // taps
  std::vector<uint32_t> weight;
};

AxisWeights MakeWeights(int src, int dst) {
  AxisWeights w;
  w.first.resize(dst);
  w.count.resize(dst);
  // Positions in units of 1/dst of a source pixel: destination pixel d covers
  // [d*src, (d+1)*src), source pixel i covers [i*dst, (i+1)*dst).
  const uint64_t s = static_cast<uint64_t>(src), d = static_cast<uint64_t>(dst);
  for (uint64_t k = 0; k < d; ++k) {
    const uint64_t begin = k * s, end = (k + 1) * s;
    w.first[k] = static_cast<uint32_t>(w.source.size());
    uint64_t covered = 0, given = 0;
    for (uint64_t i = begin / d; i * d < end && i < s; ++i) {
      const uint64_t lo = i * d > begin ? i * d : begin;
      const uint64_t hi = (i + 1) * d < end ? (i + 1) * d : end;
      covered += hi - lo;
      const uint64_t upTo = covered * kWholePixel / s;
      w.source.push_back(static_cast<uint32_t>(i));
      w.weight.push_back(static_cast<uint32_t>(upTo - given));
      given = upTo;
    }
    w.count[k] = static_cast<uint32_t>(w.source.size()) - w.first[k];
  }
  return w;
}

}  // namespace

uint8_t* AllocImage(unsigned long long bytes) {
  const unsigned long long rounded = (bytes + 127) & ~127ULL;
  if (rounded == 0) return nullptr;
  return static_cast<uint8_t*>(std::aligned_alloc(128, rounded));
}

void FreeImage(uint8_t* image) { std::free(image); }

uint8_t* ResampleImage(const uint8_t* src, int srcWidth, int srcHeight, int dstWidth,
                       int dstHeight) {
  if (src == nullptr || srcWidth <= 0 || srcHeight <= 0 || dstWidth <= 0 || dstHeight <= 0)
    return nullptr;
  const bool enlargeX = dstWidth > srcWidth, shrinkX = dstWidth < srcWidth;
  const bool enlargeY = dstHeight > srcHeight, shrinkY = dstHeight < srcHeight;
  if ((enlargeX && shrinkY) || (shrinkX && enlargeY)) return nullptr;

  const int srcRow = RgbRowBytes(srcWidth), dstRow = RgbRowBytes(dstWidth);
  uint8_t* dst = AllocImage(static_cast<unsigned long long>(dstRow) * dstHeight);
  if (dst == nullptr) return nullptr;
  try {
    const AxisWeights wx = MakeWeights(srcWidth, dstWidth);
    const AxisWeights wy = MakeWeights(srcHeight, dstHeight);
    // Horizontal pass: per source row, colour x horizontal share (at most 255 x 4096).
    std::vector<uint32_t> rows(static_cast<size_t>(dstWidth) * 3 * srcHeight);
    for (int y = 0; y < srcHeight; ++y) {
      const uint8_t* in = src + static_cast<size_t>(y) * srcRow;
      uint32_t* out = &rows[static_cast<size_t>(y) * dstWidth * 3];
      for (int x = 0; x < dstWidth; ++x) {
        uint32_t r = 0, g = 0, b = 0;
        for (uint32_t t = wx.first[x], e = t + wx.count[x]; t < e; ++t) {
          const uint8_t* p = in + wx.source[t] * 3;
          r += p[0] * wx.weight[t];
          g += p[1] * wx.weight[t];
          b += p[2] * wx.weight[t];
        }
        out[x * 3] = r;
        out[x * 3 + 1] = g;
        out[x * 3 + 2] = b;
      }
    }
    // Vertical pass: the 32-bit sums of colour x both shares; the top byte is the colour.
    const size_t rowValues = static_cast<size_t>(dstWidth) * 3;
    std::vector<uint32_t> sums(rowValues);
    for (int y = 0; y < dstHeight; ++y) {
      std::fill(sums.begin(), sums.end(), 0u);
      for (uint32_t t = wy.first[y], e = t + wy.count[y]; t < e; ++t) {
        const uint32_t* in = &rows[wy.source[t] * rowValues];
        const uint32_t share = wy.weight[t];
        for (size_t i = 0; i < rowValues; ++i) sums[i] += in[i] * share;
      }
      uint8_t* out = dst + static_cast<size_t>(y) * dstRow;
      for (size_t i = 0; i < rowValues; ++i) out[i] = static_cast<uint8_t>(sums[i] >> 24);
    }
  } catch (const std::bad_alloc&) {
    FreeImage(dst);
    return nullptr;
  }
  return dst;
}
