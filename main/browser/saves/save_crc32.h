// CRC-32 (reflected polynomial 0xEDB88320, start 0xFFFFFFFF, result inverted), the
// checksum of ".max" archives.
#pragma once

#include <cstddef>
#include <cstdint>

// Continues a CRC over more bytes (start with crc 0).
uint32_t Crc32(uint32_t crc, const uint8_t* bytes, size_t size);
