// The .max reader and its LZARI decoder on arbitrary bytes (the CRC field left zero, so
// that the reader goes past it).
#include "main/browser/save_lzari.h"
#include "tests/support/save_fuzz_check.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::vector<uint8_t> stream(data, data + size);
  std::vector<uint8_t> out;
  std::string why;
  const size_t wanted = size * 16 < 65536 ? size * 16 : 65536;
  if (LzariDecode(stream.data(), stream.size(), wanted, &out, &why) ? out.size() != wanted : why.empty())
    __builtin_trap();
  CheckSaveReader(DecodeMaxSave, WithMagic(std::string("Ps2PowerSave") + std::string(4, '\0'), data, size));
  return 0;
}
