// Little-endian fields of save archives, read and written byte by byte, and the bounds
// check every reader of an archive's bytes goes through.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

inline uint16_t SaveGet16(const uint8_t* at) { return static_cast<uint16_t>(at[0] | (at[1] << 8)); }
inline uint32_t SaveGet32(const uint8_t* at) {
  return static_cast<uint32_t>(at[0]) | (static_cast<uint32_t>(at[1]) << 8) |
         (static_cast<uint32_t>(at[2]) << 16) | (static_cast<uint32_t>(at[3]) << 24);
}
inline void SavePut16(uint8_t* at, uint16_t value) {
  at[0] = static_cast<uint8_t>(value);
  at[1] = static_cast<uint8_t>(value >> 8);
}
inline void SavePut32(uint8_t* at, uint32_t value) {
  for (int i = 0; i < 4; ++i) at[i] = static_cast<uint8_t>(value >> (8 * i));
}

// Appends a little-endian word to a growing archive.
inline void SaveAppend32(std::vector<uint8_t>* out, uint32_t value) {
  for (int i = 0; i < 4; ++i) out->push_back(static_cast<uint8_t>(value >> (8 * i)));
}

// Whether `length` bytes from `offset` lie inside `size` bytes (no overflow).
inline bool SaveFits(size_t size, size_t offset, size_t length) { return offset <= size && length <= size - offset; }
