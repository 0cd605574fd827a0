// The cipher of ".cbs" bodies: an RC4 keystream run from a fixed starting state (no key
// schedule), XORed over the bytes. Encrypting and decrypting are the same step.
#pragma once

#include <cstddef>
#include <cstdint>

void CbsCrypt(uint8_t* bytes, size_t size);
