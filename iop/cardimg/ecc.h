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
