/*
 * Tests the spare-area code against a slow byte-by-byte reference, then uses that reference as the
 * stored code when checking how single and double bit flips are classified. The random data comes
 * from fixed seeds, so a failing round or bit can be reproduced.
 */
#include "iop/cardimg/ecc.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>

namespace {

// The code as the format describes it, step by step.
void ReferenceCode(const uint8_t* q, uint8_t out[3]) {
  auto parity = [](unsigned v) { return __builtin_popcount(v) & 1; };
  uint8_t table[256];
  for (unsigned b = 0; b < 256; ++b)
    table[b] = static_cast<uint8_t>(parity(b & 0x55) | parity(b & 0x33) << 1 |
                                    parity(b & 0x0F) << 2 | parity(b & 0xAA) << 4 |
                                    parity(b & 0xCC) << 5 | parity(b & 0xF0) << 6 |
                                    parity(b) << 7);
  // A quarter that is zero except for 0x01 at index 2 has table value 0x87, so cp is 0x87, lp0 is
  // 0xFD and lp1 is 0x02. The inverted and masked result is 0x70, 0x02, 0x7D.
  uint8_t cp = 0, lp0 = 0, lp1 = 0;
  for (int i = 0; i < 128; ++i) {
    cp ^= table[q[i]];
    if (table[q[i]] & 0x80) {
      lp0 ^= static_cast<uint8_t>(~i);
      lp1 ^= static_cast<uint8_t>(i);
    }
  }
  out[0] = static_cast<uint8_t>(~cp & 0x77);
  out[1] = static_cast<uint8_t>(~lp0 & 0x7F);
  out[2] = static_cast<uint8_t>(~lp1 & 0x7F);
}

// Both fills give the same code because 0x00 and 0xFF each have even parity under every mask,
// which leaves all three accumulators at zero.
TEST(CardEcc, ZeroAndErasedQuartersGiveTheKnownCode) {
  for (const uint8_t fill : {0x00, 0xFF}) {
    uint8_t quarter[128];
    std::memset(quarter, fill, sizeof quarter);
    uint8_t code[3];
    CardEccQuarter(quarter, code);
    EXPECT_EQ(code[0], 0x77);
    EXPECT_EQ(code[1], 0x7F);
    EXPECT_EQ(code[2], 0x7F);
  }
}

TEST(CardEcc, MatchesTheStepwiseDefinition) {
  std::mt19937 random(7);
  uint8_t quarter[128];
  for (int round = 0; round < 200; ++round) {
    // Sparse patterns too, so that single bytes and single bits are covered.
    for (auto& b : quarter) b = round % 3 == 0 ? 0 : static_cast<uint8_t>(random());
    if (round % 3 == 0) quarter[random() % 128] = static_cast<uint8_t>(1u << (random() % 8));
    uint8_t expected[3], got[3];
    ReferenceCode(quarter, expected);
    CardEccQuarter(quarter, got);
    ASSERT_EQ(std::memcmp(expected, got, 3), 0) << "round " << round;
  }
}

TEST(CardEcc, SpareAreaHoldsFourCodesThenErasedBytes) {
  uint8_t page[512] = {};
  page[130] = 0x01;  // second quarter, index 2
  uint8_t spare[16];
  CardSpareArea(page, 0x00, spare);
  uint8_t second[3];
  CardEccQuarter(page + 128, second);
  EXPECT_EQ(spare[3], second[0]);
  EXPECT_EQ(spare[4], second[1]);
  EXPECT_EQ(spare[5], second[2]);
  EXPECT_EQ(spare[0], 0x77);
  for (int i = 12; i < 16; ++i) EXPECT_EQ(spare[i], 0x00);
}

// Every single flipped bit is found: a data bit by its byte and bit, a code bit as the
// code's; two flipped data bits are never taken for one.
TEST(CardEcc, CheckNamesEverySingleBitAndRefusesTwo) {
  std::mt19937 random(7);
  uint8_t quarter[128];
  for (uint8_t& b : quarter) b = static_cast<uint8_t>(random());
  uint8_t code[3];
  // The stored code comes from the reference, so an error in CardEccQuarter cannot cancel itself
  // out in the comparison.
  ReferenceCode(quarter, code);
  EXPECT_EQ(CardEccCheckQuarter(quarter, code).finding, CardEccFinding::kMatch);
  for (int byte = 0; byte < 128; ++byte) {
    for (int bit = 0; bit < 8; ++bit) {
      uint8_t damaged[128];
      std::memcpy(damaged, quarter, sizeof damaged);
      // For byte 5, bit 6 the differences are 0x61 in the first code byte, 0x7A in the second and
      // 0x05 in the third: the third gives the byte and 0x61 >> 4 gives the bit.
      damaged[byte] ^= static_cast<uint8_t>(1 << bit);
      const CardEccQuarterCheck check = CardEccCheckQuarter(damaged, code);
      ASSERT_EQ(check.finding, CardEccFinding::kDataBit) << byte << "." << bit;
      EXPECT_EQ(check.byte, byte);
      EXPECT_EQ(check.bit, bit);
      // A second bit elsewhere makes it beyond a single-bit correction.
      const int other = (byte * 8 + bit + 1 + static_cast<int>(random() % 1023)) % 1024;
      // The second flip lies 1 to 1023 bits further on, modulo 1024, so it never undoes the first.
      // Two flips change both halves of a parity pair alike, which fails the check for opposite
      // halves.
      damaged[other / 8] ^= static_cast<uint8_t>(1 << (other % 8));
      EXPECT_EQ(CardEccCheckQuarter(damaged, code).finding, CardEccFinding::kUncorrectable) << byte << "." << bit;
    }
  }
  // All 24 stored bits are tried, including those the masks 0x77 and 0x7F leave zero, such as bit
  // 3 of the first byte.
  for (int i = 0; i < 24; ++i) {
    uint8_t stored[3] = {code[0], code[1], code[2]};
    stored[i / 8] ^= static_cast<uint8_t>(1 << (i % 8));
    EXPECT_EQ(CardEccCheckQuarter(quarter, stored).finding, CardEccFinding::kCodeBit) << i;
  }
}

}  // namespace
