// What LZARI's packer and unpacker share: the constants, the adaptive model of symbols,
// the fixed model of match positions, and the renormalisation of the code interval.
#pragma once

#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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

// Eight 16-bit counts at once (the compiler's vector type; counts stay below 2^15, so
// signed lanes compare them as they are).
using Lanes = int16_t __attribute__((vector_size(16)));

inline Lanes Splat(int value) {
  const auto v = static_cast<int16_t>(value);
  return Lanes{v, v, v, v, v, v, v, v};
}
inline Lanes Load(const uint16_t* from) {
  Lanes lanes;
  std::memcpy(&lanes, from, sizeof lanes);
  return lanes;
}
inline void Store(uint16_t* to, Lanes lanes) { std::memcpy(to, &lanes, sizeof lanes); }
// How many lanes of a comparison's result are true (all ones), when the true ones come
// first, as they do for counts that never rise along the lanes.
inline int CountLeadingTrue(Lanes truth) {
#if defined(__SSE2__)
  return std::countr_one(static_cast<unsigned>(_mm_movemask_epi8(reinterpret_cast<__m128i>(truth)))) / 2;
#else
  uint64_t halves[2];
  std::memcpy(halves, &truth, sizeof halves);
  return static_cast<int>((((halves[0] & 0x0001000100010001u) + (halves[1] & 0x0001000100010001u)) * 0x0001000100010001u) >> 48);
#endif
}

// Division by a count, as a multiplication: exact for every 32-bit dividend and a
// divisor of at least 2.
struct Divider {
  uint64_t reciprocal;
  explicit Divider(uint32_t divisor) : reciprocal(~uint64_t{0} / divisor + 1) {}
  uint32_t Divide(uint32_t n) const { return static_cast<uint32_t>((static_cast<unsigned __int128>(reciprocal) * n) >> 64); }
};

// The interval [low, high) narrowed to the share [cumulativeLow, cumulativeHigh) of a
// total, before renormalising. 32-bit arithmetic suffices: the range is at most 2^17
// and the counts below 2^15.
struct Interval {
  uint32_t low;
  uint32_t high;
};
inline Interval Narrow(uint32_t low, uint32_t high, uint32_t cumulativeLow, uint32_t cumulativeHigh, Divider total) {
  const uint32_t range = high - low;
  return {low + total.Divide(range * cumulativeLow), low + total.Divide(range * cumulativeHigh)};
}

// Symbols ranked by frequency (rank 1 the most frequent; frequencies never rise with the
// rank). Cumulative(r) is the count of the ranks after r, so Cumulative(0) is the total
// and a rank r codes the interval [Cumulative(r), Cumulative(r - 1)). The counts are held
// in blocks of 16 ranks: each block's last count, and the others above it, so that one
// symbol changes two vectors of one block and the three of block counts, and a rank is
// found by two short vector comparisons however far down it is.
struct SymbolModel {
  static constexpr int kBlock = 16;
  static constexpr int kCounted = 320;  // the ranks' entries, in whole blocks; after rank 314, zeros
  static constexpr int kBlocks = kCounted / kBlock;
  std::array<uint16_t, kSymbols> rankOf{};  // by symbol
  std::array<uint16_t, kSymbols + 1> charAt{};
  std::array<uint16_t, kCounted> frequency{};
  alignas(16) std::array<uint16_t, 24> blockLast{};  // Cumulative(16 b + 15) of each block b, then zeros
  alignas(16) std::array<uint16_t, kCounted> aboveLast{};  // Cumulative(r) less its block's last
  // The lowest rank of each frequency that some rank has (other entries are stale).
  std::vector<uint16_t> firstOf = std::vector<uint16_t>(kMaxCumulative + 2, 0);

  SymbolModel() {
    std::array<uint16_t, kCounted> cumulative{};
    for (int rank = 1; rank <= kSymbols; ++rank) {
      rankOf[static_cast<size_t>(rank - 1)] = static_cast<uint16_t>(rank);
      charAt[static_cast<size_t>(rank)] = static_cast<uint16_t>(rank - 1);
      frequency[static_cast<size_t>(rank)] = 1;
      cumulative[static_cast<size_t>(rank - 1)] = static_cast<uint16_t>(kSymbols - rank + 1);
    }
    firstOf[1] = 1;
    Hold(cumulative);
  }

  uint32_t Cumulative(int rank) const {
    return static_cast<uint32_t>(blockLast[static_cast<size_t>(rank / kBlock)] + aboveLast[static_cast<size_t>(rank)]);
  }
  uint32_t Total() const { return Cumulative(0); }

  // The first rank whose cumulative count is at most x (x below the total): the number of
  // ranks counted above x, rank 0's included. Whole blocks first, then within the next.
  int Find(uint32_t x) const {
    const Lanes xs = Splat(static_cast<int>(x));
    const int blocks = CountLeadingTrue(Load(&blockLast[0]) > xs) + CountLeadingTrue(Load(&blockLast[8]) > xs) +
                       CountLeadingTrue(Load(&blockLast[16]) > xs);
    const size_t first = static_cast<size_t>(kBlock * blocks);
    const Lanes rest = Splat(static_cast<int>(x) - blockLast[static_cast<size_t>(blocks)]);
    return static_cast<int>(first) + CountLeadingTrue(Load(&aboveLast[first]) > rest) +
           CountLeadingTrue(Load(&aboveLast[first + 8]) > rest);
  }

  // After coding `rank`: halve the counts when the total reaches its limit, move the
  // symbol to the lowest rank of its frequency, and count it there.
  void Update(int rank) {
    if (Total() >= kMaxCumulative) Halve();
    const uint32_t own = frequency[static_cast<size_t>(rank)];
    const int lowest = firstOf[own];
    if (lowest < rank) {
      const uint16_t a = charAt[static_cast<size_t>(lowest)];
      const uint16_t b = charAt[static_cast<size_t>(rank)];
      charAt[static_cast<size_t>(lowest)] = b;
      charAt[static_cast<size_t>(rank)] = a;
      rankOf[a] = static_cast<uint16_t>(rank);
      rankOf[b] = static_cast<uint16_t>(lowest);
    }
    // The ranks of the old frequency now start one further on (if any is left), and the
    // new frequency starts here unless a rank before has it already.
    firstOf[own] = static_cast<uint16_t>(lowest + 1);
    if (frequency[static_cast<size_t>(lowest - 1)] != own + 1) firstOf[own + 1] = static_cast<uint16_t>(lowest);
    ++frequency[static_cast<size_t>(lowest)];
    CountAbove(lowest);
  }

  // Adds one to the cumulative counts of the ranks before `rank`: the last counts of the
  // blocks wholly before it, and the ranks before it within its own block.
  void CountAbove(int rank) {
    const Lanes ends = Splat(rank);
    const Lanes lasts[3] = {{15, 31, 47, 63, 79, 95, 111, 127},
                            {143, 159, 175, 191, 207, 223, 239, 255},
                            {271, 287, 303, 319, 335, 351, 367, 383}};
    for (size_t v = 0; v < 3; ++v) Store(&blockLast[8 * v], Load(&blockLast[8 * v]) - (lasts[v] < ends));  // true is -1
    const size_t first = static_cast<size_t>(rank / kBlock * kBlock);
    const Lanes index = Splat(static_cast<int>(first)) + Lanes{0, 1, 2, 3, 4, 5, 6, 7};
    Store(&aboveLast[first], Load(&aboveLast[first]) - (index < ends));
    Store(&aboveLast[first + 8], Load(&aboveLast[first + 8]) - (index + Splat(8) < ends));
  }

  void Halve() {
    std::array<uint16_t, kCounted> cumulative{};
    uint32_t sum = 0;
    for (int rank = kSymbols; rank >= 1; --rank) {
      cumulative[static_cast<size_t>(rank)] = static_cast<uint16_t>(sum);
      frequency[static_cast<size_t>(rank)] = static_cast<uint16_t>((frequency[static_cast<size_t>(rank)] + 1) / 2);
      sum += frequency[static_cast<size_t>(rank)];
      firstOf[frequency[static_cast<size_t>(rank)]] = static_cast<uint16_t>(rank);
    }
    cumulative[0] = static_cast<uint16_t>(sum);
    Hold(cumulative);
  }

  // Takes plain cumulative counts into the blocks.
  void Hold(const std::array<uint16_t, kCounted>& cumulative) {
    for (size_t r = 0; r < kCounted; ++r) {
      blockLast[r / kBlock] = cumulative[r / kBlock * kBlock + kBlock - 1];
      aboveLast[r] = static_cast<uint16_t>(cumulative[r] - blockLast[r / kBlock]);
    }
  }
};

// The fixed model of match positions (0, the byte just written, is the likeliest):
// position p codes [cumulative[p + 1], cumulative[p]), and positionAt maps every count
// below the total straight to its position.
struct PositionModel {
  std::array<uint16_t, kWindow + 1> cumulative{};
  std::vector<uint16_t> positionAt;
  Divider total{1u << 15};

  PositionModel() {
    for (int i = kWindow; i >= 1; --i)
      cumulative[static_cast<size_t>(i - 1)] = static_cast<uint16_t>(cumulative[static_cast<size_t>(i)] + 10000 / (i + 200));
    positionAt.resize(cumulative[0]);
    for (int p = 0; p < kWindow; ++p)
      for (uint32_t x = cumulative[static_cast<size_t>(p + 1)]; x < cumulative[static_cast<size_t>(p)]; ++x)
        positionAt[x] = static_cast<uint16_t>(p);
    total = Divider(cumulative[0]);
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
