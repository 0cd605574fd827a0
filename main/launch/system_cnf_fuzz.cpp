// Any bytes as a disc's start-up file: parsing stays within the text and the fields.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "main/launch/system_cnf.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<char> text(data, data + size);
  text.push_back('\0');
  const int kind = ParseSystemCnf(text.data());
  if (kind < 0 || kind > 2 || std::strlen(systemCnf.boot) >= sizeof systemCnf.boot ||
      std::strlen(systemCnf.version) >= sizeof systemCnf.version)
    std::abort();
  return 0;
}
