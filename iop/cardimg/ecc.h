// The error-correction code of the card's spare areas: three bytes per 128-byte
// quarter of a page, twelve per page, followed by four bytes of the erased value.
#pragma once

#include <cstdint>

constexpr int kCardPageLen = 512;
constexpr int kCardSpareLen = 16;
constexpr int kCardEccQuarterLen = 128;

// The three code bytes of one 128-byte quarter.
void CardEccQuarter(const uint8_t* quarter, uint8_t code[3]);
// The 16-byte spare area of a 512-byte page.
void CardSpareArea(const uint8_t* page, uint8_t erased, uint8_t spare[kCardSpareLen]);

// What the stored codes of one quarter say about its bytes.
enum class CardEccFinding {
  kMatch,          // the codes match the bytes
  kDataBit,        // one bit of the bytes is wrong: `byte` and `bit` name it
  kCodeBit,        // the bytes are sound; one bit of the stored code is wrong
  kUncorrectable,  // more than one bit differs: a single-bit correction cannot repair it
};
struct CardEccQuarterCheck {
  CardEccFinding finding = CardEccFinding::kMatch;
  int byte = 0;  // within the quarter, for kDataBit
  int bit = 0;
};
// Compares the stored three code bytes of a quarter with the ones its bytes give.
CardEccQuarterCheck CardEccCheckQuarter(const uint8_t* quarter, const uint8_t stored[3]);
