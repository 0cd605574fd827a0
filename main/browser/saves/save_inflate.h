// Unpacking a zlib stream (the 2-byte header, deflate blocks: stored, fixed and dynamic
// Huffman codes, and the Adler-32 of the output), as ".cbs" archives hold. Bounded: the
// output may not grow past `length`.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// Exactly `length` bytes from the stream, checked against its Adler-32: true, or false
// with the reason in why (damaged stream, wrong checksum, more or fewer bytes than
// `length`).
bool ZlibInflate(const uint8_t* in, size_t size, size_t length, std::vector<uint8_t>* out, std::string* why);

uint32_t Adler32(const uint8_t* bytes, size_t size);
