// The card sizes `format --size` makes: 8, 16, 32 or 64 MiB of pages, with a 16-byte
// spare area after each 512-byte page or without.
#pragma once

#include <string>

// The image bytes of a card of sizeText ("8M", "16M", "32M" or "64M"), or -1 for any other.
long long CardImageBytes(const std::string& sizeText, bool spare);
