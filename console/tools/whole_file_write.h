// Writing a local file so that it is either the old one or the complete new one: the
// bytes go to a file beside it, reach the disk, and then take the name.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// true, or false with why (nothing is left under the scratch name then).
bool WriteWholeFile(const std::string& path, const std::vector<uint8_t>& bytes, std::string* why);
