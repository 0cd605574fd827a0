// EE main memory as programs address it: 32 MiB from address 0. Code that writes program
// images (the launcher copying the loader, the loader reading a program) asks for a
// range here instead of casting an address, so that a range outside the memory is
// refused rather than written.
#pragma once

#include <cstdint>

constexpr uint32_t kEeMemorySize = 0x2000000;

// The bytes at [address, address + length) of EE memory, or null when that range does not
// lie wholly inside it.
unsigned char* EeMemoryAt(uint32_t address, uint32_t length);
