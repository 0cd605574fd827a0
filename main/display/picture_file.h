// Reading a picture file whole (skins and the picture viewer).
#pragma once

#include <cstdint>

constexpr int kMaxPictureFileSize = 16 * 1024 * 1024;

// Prepares path into resolved (1025 bytes) and reads the file: a malloc'd buffer (free
// it) and its size, or null when it cannot be opened or read, is empty or larger than
// kMaxPictureFileSize.
uint8_t* ReadPictureFile(const char* path, char* resolved, int* size);
