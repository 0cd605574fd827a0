// LZARI, the compression of ".max" archives: LZSS over a 4096-byte window pre-filled
// with spaces, whose literals, match lengths (3 to 60) and distances are coded by an
// adaptive arithmetic coder (15-bit precision, bits most significant first).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// Unpacks exactly `length` bytes from the stream into out. The stream may end up to four
// bytes early (missing bits read as zero, as writers pad); a stream that ends sooner, or
// a match that runs past `length`, is refused: false with the reason in why.
bool LzariDecode(const uint8_t* in, size_t size, size_t length, std::vector<uint8_t>* out, std::string* why);

// Packs bytes (greedy longest matches).
std::vector<uint8_t> LzariEncode(const uint8_t* bytes, size_t size);
