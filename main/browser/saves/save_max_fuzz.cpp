// The .max reader and its LZARI decoder on arbitrary bytes (the CRC field left zero, so
// that the reader goes past it).
#include "main/browser/saves/save_lzari.h"
#include "tests/support/save_fuzz_check.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  CheckUnpacker(LzariDecode, data, size);
  CheckSaveReader(DecodeMaxSave, WithMagic(std::string("Ps2PowerSave") + std::string(4, '\0'), data, size));
  return 0;
}
