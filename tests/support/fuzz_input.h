// The bytes of one fuzz input, taken in turn; zeros once they run out, so a target can
// read as much as it likes.
#pragma once

#include <cstddef>
#include <cstdint>

struct FuzzInput {
  const uint8_t* data;
  size_t size;
  uint8_t Next() {
    if (size == 0) return 0;
    --size;
    return *data++;
  }
  uint32_t Next32() { return Next() | (Next() << 8) | (Next() << 16) | (static_cast<uint32_t>(Next()) << 24); }
};
