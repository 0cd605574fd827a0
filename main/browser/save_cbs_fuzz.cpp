// The .cbs reader and the zlib unpacking on arbitrary bytes.
#include "main/browser/save_inflate.h"
#include "tests/support/save_fuzz_check.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::vector<uint8_t> stream(data, data + size);
  std::vector<uint8_t> out;
  std::string why;
  // Sixteen times the input, at most 65536: 100 bytes ask for 1600.
  const size_t wanted = size * 16 < 65536 ? size * 16 : 65536;
  // Success must give exactly the wanted size, and failure must leave a reason; the next check
  // bounds the output in both cases.
  if (ZlibInflate(stream.data(), stream.size(), wanted, &out, &why) ? out.size() != wanted : why.empty())
    __builtin_trap();
  if (out.size() > wanted) __builtin_trap();
  CheckSaveReader(DecodeCbsSave, WithMagic(std::string("CFU\0", 4), data, size));
  return 0;
}
