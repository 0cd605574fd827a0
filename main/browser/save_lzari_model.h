// What LZARI's packer and unpacker share: the constants, the adaptive model of symbols,
// the fixed model of match positions, and the renormalisation of the code interval.
#pragma once

#include <array>
#include <bit>
#include <cstdint>
#include <vector>

namespace lzari {

constexpr int kWindow = 4096;
constexpr int kLongest = 60;
constexpr int kThreshold = 2;
constexpr int kSymbols = 256 - kThreshold + kLongest;  // 314: literals, then lengths 3 to 60
constexpr int kFirstLength = 256;                      // the symbol of a 3-byte match
constexpr int kCodeBits = 17;                          // low and high run over 0 .. 2^17
constexpr uint32_t kQ1 = 1u << 15;
constexpr uint32_t kQ2 = 2 * kQ1;
constexpr uint32_t kQ3 = 3 * kQ1;
constexpr uint32_t kQ4 = 4 * kQ1;
constexpr uint32_t kCodeMask = kQ4 - 1;
constexpr uint32_t kMaxCumulative = kQ1 - 1;
constexpr int kStart = kWindow - kLongest;  // where the first byte goes; below it, spaces

// Symbols ranked by frequency (rank 1 the most frequent; frequencies never rise with the
// rank). cumulative[r] is the count of the ranks after r, so cumulative[0] is the total
// and a rank r codes the interval [cumulative[r], cumulative[r - 1]). Both tables run on
// with zeros up to 512 entries, so that the searches below take nine steps without bound
// checks.
struct SymbolModel {
  static constexpr int kSearched = 512;
  std::array<uint16_t, kSymbols> rankOf{};  // by symbol
  std::array<uint16_t, kSymbols + 1> charAt{};
  alignas(64) std::array<uint16_t, kSearched> frequency{};
  alignas(64) std::array<uint16_t, kSearched> cumulative{};

  SymbolModel() {
    for (int rank = 1; rank <= kSymbols; ++rank) {
      rankOf[static_cast<size_t>(rank - 1)] = static_cast<uint16_t>(rank);
      charAt[static_cast<size_t>(rank)] = static_cast<uint16_t>(rank - 1);
      frequency[static_cast<size_t>(rank)] = 1;
      cumulative[static_cast<size_t>(rank - 1)] = static_cast<uint16_t>(kSymbols - rank + 1);
    }
  }

  uint32_t Total() const { return cumulative[0]; }

  // The first rank whose cumulative count is at most x (x below the total): one more than
  // the number of ranks counted above x.
  int Find(uint32_t x) const {
    int at = 0;
    for (int step = kSearched / 2; step > 0; step /= 2) at += cumulative[static_cast<size_t>(at + step)] > x ? step : 0;
    return at + 1;
  }

  // After coding `rank`: halve the counts when the total reaches its limit, move the
  // symbol to the lowest rank of its frequency, and count it there.
  void Update(int rank) {
    if (cumulative[0] >= kMaxCumulative) Halve();
    const uint32_t own = frequency[static_cast<size_t>(rank)];
    int above = 0;  // the ranks more frequent than this one
    for (int step = kSearched / 2; step > 0; step /= 2) above += frequency[static_cast<size_t>(above + step)] > own ? step : 0;
    const int lowest = above + 1;
    if (lowest < rank) {
      const uint16_t a = charAt[static_cast<size_t>(lowest)];
      const uint16_t b = charAt[static_cast<size_t>(rank)];
      charAt[static_cast<size_t>(lowest)] = b;
      charAt[static_cast<size_t>(rank)] = a;
      rankOf[a] = static_cast<uint16_t>(rank);
      rankOf[b] = static_cast<uint16_t>(lowest);
    }
    ++frequency[static_cast<size_t>(lowest)];
    for (int i = 0; i < lowest; ++i) ++cumulative[static_cast<size_t>(i)];
  }

  void Halve() {
    uint32_t sum = 0;
    for (int rank = kSymbols; rank >= 1; --rank) {
      cumulative[static_cast<size_t>(rank)] = static_cast<uint16_t>(sum);
      frequency[static_cast<size_t>(rank)] = static_cast<uint16_t>((frequency[static_cast<size_t>(rank)] + 1) / 2);
      sum += frequency[static_cast<size_t>(rank)];
    }
    cumulative[0] = static_cast<uint16_t>(sum);
  }
};

// The fixed model of match positions (0, the byte just written, is the likeliest):
// position p codes [cumulative[p + 1], cumulative[p]), and positionAt maps every count
// below the total straight to its position.
struct PositionModel {
  std::array<uint16_t, kWindow + 1> cumulative{};
  std::vector<uint16_t> positionAt;

  PositionModel() {
    for (int i = kWindow; i >= 1; --i)
      cumulative[static_cast<size_t>(i - 1)] = static_cast<uint16_t>(cumulative[static_cast<size_t>(i)] + 10000 / (i + 200));
    positionAt.resize(cumulative[0]);
    for (int p = 0; p < kWindow; ++p)
      for (uint32_t x = cumulative[static_cast<size_t>(p + 1)]; x < cumulative[static_cast<size_t>(p)]; ++x)
        positionAt[x] = static_cast<uint16_t>(p);
  }

  uint32_t Total() const { return cumulative[0]; }
};

inline const PositionModel& Positions() {
  static const PositionModel model;
  return model;
}

// One renormalisation of the interval [low, high), all its steps at once. A step doubles
// the interval when it lies in one half (the leading bit that low and high - 1 share
// goes out) or straddles the middle within the second and third quarters (the
// straddling bit is set aside). `common` counts the first kind, `straddling` the second;
// together they are the bits the unpacker reads.
struct Renormalised {
  uint32_t low;
  uint32_t high;
  int common;
  int straddling;
  uint32_t flip;  // kQ2 when a straddling step ran: its top bit comes out inverted
};

inline Renormalised Renormalise(uint32_t low, uint32_t high) {
  const uint32_t last = high - 1;
  const int common = std::countl_zero(low ^ last) - (32 - kCodeBits);  // 17 when they are equal
  const uint32_t lowShifted = (low << common) & kCodeMask;
  const uint32_t lastShifted = ((last << common) | ((1u << common) - 1)) & kCodeMask;
  // Now low's top bit is 0 and last's is 1; each straddling step takes a following bit
  // where low has 1 and last has 0.
  const int straddling = std::countl_one((lowShifted & ~lastShifted) << (32 - kCodeBits + 1));
  const uint32_t flip = straddling > 0 ? kQ2 : 0;
  const uint32_t newLow = ((lowShifted << straddling) & kCodeMask) ^ flip;
  const uint32_t newLast = (((lastShifted << straddling) | ((1u << straddling) - 1)) & kCodeMask) ^ flip;
  return {newLow, newLast + 1, common, straddling, flip};
}

}  // namespace lzari
