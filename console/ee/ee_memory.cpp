/*
 * Serves range-checked pointers into one zero-filled array, allocated on first use.
 */
#include "console/ee/ee_memory.h"

#include <cstring>
#include <memory>

namespace {

unsigned char* Memory() {
  static const std::unique_ptr<unsigned char[]> memory(new unsigned char[kEeMemorySize]());
  return memory.get();
}

}  // namespace

unsigned char* EeMemoryAt(uint32_t address, uint32_t length) {
  // The sum is taken in 64 bits, so a high address cannot wrap past the check.
  if (static_cast<uint64_t>(address) + length > kEeMemorySize) return nullptr;
  return Memory() + address;
}

void EeMemoryClear() { std::memset(Memory(), 0, kEeMemorySize); }
