#include "iop/cardimg/ecc.h"

#include <array>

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

void CardEccQuarter(const uint8_t* quarter, uint8_t code[3]) {
  unsigned cp = 0;
  unsigned lp1 = 0;
  for (unsigned i = 0; i < kCardEccQuarterLen; ++i) {
    const unsigned t = kParity[quarter[i]];
    cp ^= t;
    lp1 ^= i & (0u - (t >> 7));
  }
  // lp0 is the XOR of the complemented indices of the same bytes: the XOR of the
  // indices, complemented once for every such byte. Their count's parity is bit 7 of cp.
  const unsigned lp0 = lp1 ^ ((cp & 0x80) ? 0xFFu : 0u);
  code[0] = static_cast<uint8_t>(~cp & 0x77);
  code[1] = static_cast<uint8_t>(~lp0 & 0x7F);
  code[2] = static_cast<uint8_t>(~lp1 & 0x7F);
}

void CardSpareArea(const uint8_t* page, uint8_t erased, uint8_t spare[kCardSpareLen]) {
  for (int q = 0; q < 4; ++q) CardEccQuarter(page + q * kCardEccQuarterLen, spare + q * 3);
  for (int i = 12; i < kCardSpareLen; ++i) spare[i] = erased;
}
