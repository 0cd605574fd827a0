// Verifies the spare-area codes of a card image, which the card driver never reads.
#pragma once

#include <cstddef>
#include <string>

// Appends one line per page whose stored codes do not match its bytes to `report`,
// saying what a single-bit correction would do. The number of such pages; 0 for an
// image without spare areas; -1 when the image cannot be read.
int CheckSpareCodes(const std::string& imagePath, std::string* report);
// The same on the image's bytes in memory.
int CheckSpareCodes(const unsigned char* image, size_t size, std::string* report);
