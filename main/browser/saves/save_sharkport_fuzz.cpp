// The SharkPort / X-Port reader on arbitrary bytes after its magic.
#include "tests/support/save_fuzz_check.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  CheckSaveReader(DecodeSharkPortSave, WithMagic(std::string("\x0d\0\0\0SharkPortSave", 17), data, size));
  return 0;
}
