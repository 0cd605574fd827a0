// Font files of any content and length: accepted only with the right header and size,
// never read past the buffer.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "main/data/builtin_font.h"
#include "main/display/font.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // An exact-size copy so that a read past the end is caught.
  std::vector<uint8_t> file(data, data + size);
  const bool loaded = LoadFontFromMemory(file.data(), file.size());
  if (loaded && (size >= kFontFileLimit || !FontHeaderValid(file.data(), file.size())))
    __builtin_trap();
  if (!loaded && std::memcmp(GlyphRows('A'), kBuiltinFont[static_cast<int>('A')], kGlyphBytes) != 0) __builtin_trap();
  return 0;
}
