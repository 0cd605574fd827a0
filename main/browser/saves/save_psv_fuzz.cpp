// The .psv reader on arbitrary bytes after its magic.
#include "tests/support/save_fuzz_check.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  CheckSaveReader(DecodePsvSave, WithMagic(std::string("\0VSP", 4), data, size));
  return 0;
}
