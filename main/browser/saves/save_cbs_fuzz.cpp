// The .cbs reader and the zlib unpacking on arbitrary bytes.
#include "main/browser/saves/save_inflate.h"
#include "tests/support/save_fuzz_check.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  CheckUnpacker(ZlibInflate, data, size);
  CheckSaveReader(DecodeCbsSave, WithMagic(std::string("CFU\0", 4), data, size));
  return 0;
}
