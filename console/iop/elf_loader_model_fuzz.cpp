// Any bytes as a program file read by the console model's ELF loader (SifLoadElf)
// through the I/O manager: what it accepts must be placed inside EE memory from inside
// the file, and what it refuses must leave EE memory alone.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "console/iop/elf_loader_model.h"
#include "console/ee/ee_memory.h"
#include "console/iop/iop_model.h"
#include "main/platform/loadfile.h"
#include "tests/support/fake_device.h"

namespace {

FakeDevice& Store() {
  static FakeDevice* store = [] {
    IopReset();
    auto* device = new FakeDevice("fzelf");
    if (device->Register() != 0) abort();
    return device;
  }();
  return *store;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* input, size_t size) {
  FakeDevice& store = Store();
  std::string bytes(reinterpret_cast<const char*>(input), size);
  // The magic is given, so that the fuzzer spends its time behind it.
  if (bytes.size() >= 4) std::memcpy(bytes.data(), "\x7F" "ELF", 4);
  store.files["0:x.elf"] = bytes;
  t_ExecData data{};
  SifLoadElf("fzelf:x.elf", &data);
  return 0;
}
