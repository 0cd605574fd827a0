#include "iop/cardimg/ecc.h"

#include <array>
#include <cstring>

namespace {

constexpr int Parity(unsigned v) {
  int p = 0;
  for (; v != 0; v &= v - 1) p ^= 1;
  return p;
}

// Column parities of each byte value; bit 7 is the parity of the whole byte, which
// selects the bytes whose index takes part in the line parities.
constexpr std::array<uint8_t, 256> MakeParityTable() {
  std::array<uint8_t, 256> table{};
  for (unsigned b = 0; b < 256; ++b) {
    table[b] = static_cast<uint8_t>(Parity(b & 0x55) | (Parity(b & 0x33) << 1) |
                                    (Parity(b & 0x0F) << 2) | (Parity(b & 0xAA) << 4) |
                                    (Parity(b & 0xCC) << 5) | (Parity(b & 0xF0) << 6) |
                                    (Parity(b) << 7));
  }
  return table;
}

constexpr std::array<uint8_t, 256> kParity = MakeParityTable();

}  // namespace

// Parity is linear, so the code needs no loop over bytes: the column parities are those
// of the XOR of all 128 bytes, and bit k of the line parity is the parity of the XOR of
// the bytes whose index has bit k set. Sixteen 64-bit words carry the quarter.
void CardEccQuarter(const uint8_t* quarter, uint8_t code[3]) {
  uint64_t w[16];
  std::memcpy(w, quarter, sizeof w);
  auto parity = [](uint64_t v) { return static_cast<unsigned>(__builtin_parityll(v)); };
  const uint64_t odd = w[1] ^ w[3] ^ w[5] ^ w[7] ^ w[9] ^ w[11] ^ w[13] ^ w[15];
  const uint64_t pairs = w[2] ^ w[3] ^ w[6] ^ w[7] ^ w[10] ^ w[11] ^ w[14] ^ w[15];
  const uint64_t quads = w[4] ^ w[5] ^ w[6] ^ w[7] ^ w[12] ^ w[13] ^ w[14] ^ w[15];
  const uint64_t high = w[8] ^ w[9] ^ w[10] ^ w[11] ^ w[12] ^ w[13] ^ w[14] ^ w[15];
  const uint64_t all = (w[0] ^ w[2] ^ w[4] ^ w[6] ^ w[8] ^ w[10] ^ w[12] ^ w[14]) ^ odd;
  // Byte positions inside a word (little-endian) whose index bit 0, 1 or 2 is set.
  const unsigned lp1 = parity(all & 0xFF00FF00FF00FF00ull) | parity(all & 0xFFFF0000FFFF0000ull) << 1 |
                       parity(all & 0xFFFFFFFF00000000ull) << 2 | parity(odd) << 3 |
                       parity(pairs) << 4 | parity(quads) << 5 | parity(high) << 6;
  uint64_t folded = all ^ (all >> 32);
  folded ^= folded >> 16;
  folded ^= folded >> 8;
  const unsigned cp = kParity[folded & 0xFF];
  // lp0 is the XOR of the complemented indices of the same bytes: lp1, complemented once
  // for each such byte; the parity of their count is bit 7 of cp.
  const unsigned lp0 = lp1 ^ ((cp & 0x80) ? 0xFFu : 0u);
  code[0] = static_cast<uint8_t>(~cp & 0x77);
  code[1] = static_cast<uint8_t>(~lp0 & 0x7F);
  code[2] = static_cast<uint8_t>(~lp1 & 0x7F);
}

void CardSpareArea(const uint8_t* page, uint8_t erased, uint8_t spare[kCardSpareLen]) {
  for (int q = 0; q < 4; ++q) CardEccQuarter(page + q * kCardEccQuarterLen, spare + q * 3);
  for (int i = 12; i < kCardSpareLen; ++i) spare[i] = erased;
}

// A single flipped data bit changes exactly one bit of every pair of parities: of each
// column pair (bits k and k + 4 of the first byte) and of each line pair (bit k of the
// second and third bytes). The odd-numbered parities then spell the bit's position and
// the line parity over the bytes with an index bit set spells the byte's index. A
// difference of one bit in all 24 is a flipped code bit.
CardEccQuarterCheck CardEccCheckQuarter(const uint8_t* quarter, const uint8_t stored[3]) {
  uint8_t computed[3];
  CardEccQuarter(quarter, computed);
  const unsigned column = static_cast<unsigned>(computed[0] ^ stored[0]);
  const unsigned line0 = static_cast<unsigned>(computed[1] ^ stored[1]);
  const unsigned line1 = static_cast<unsigned>(computed[2] ^ stored[2]);
  CardEccQuarterCheck check;
  const int differing = __builtin_popcount(column) + __builtin_popcount(line0) + __builtin_popcount(line1);
  if (differing == 0) return check;
  if (differing == 1) {
    check.finding = CardEccFinding::kCodeBit;
    return check;
  }
  const bool columnPairs = (column & 0x88) == 0 && ((column ^ (column >> 4)) & 0x07) == 0x07;
  const bool linePairs = ((line0 | line1) & 0x80) == 0 && (line0 ^ line1) == 0x7F;
  if (columnPairs && linePairs) {
    check.finding = CardEccFinding::kDataBit;
    check.byte = static_cast<int>(line1);
    check.bit = static_cast<int>((column >> 4) & 0x07);
    return check;
  }
  check.finding = CardEccFinding::kUncorrectable;
  return check;
}
