// The title readers on arbitrary bytes: icon.sys, .psu archives and PS1 save headers.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "main/browser/listing/game_title.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // An exact-size copy so that a read past the end is caught.
  const std::vector<uint8_t> file(data, data + size);
  for (auto reader : {TitleFromIconSys, TitleFromPsu, TitleFromPs1Save}) {
    MemoryCursor cursor{file.data(), static_cast<int64_t>(size), 0};
    char title[128];
    const int result = reader(MemoryTitleSource(cursor), title);
    if (result != 0 && title[0] != '\0') __builtin_trap();    // a failure leaves no title
    if (std::strlen(title) > kTitleBytes) __builtin_trap();  // never past 64 bytes
  }
  return 0;
}
