// Card images held in memory for the format library's tests.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "iop/cardimg/card_image.h"

// Backs a card image with a byte vector through read and write callbacks, so tests can alter raw
// bytes, count writes and make them fail from a chosen point.
struct MemoryImage {
  std::vector<uint8_t> bytes;
  int writes = 0;
  bool failWrites = false;
  int writeLimit = -1;  // >= 0: writes beyond this many fail, as when the power goes
};

inline int MemoryReadAt(void* context, uint32_t offset, void* buffer, uint32_t length) {
  auto* image = static_cast<MemoryImage*>(context);
  if (offset > image->bytes.size()) return 0;
  const uint32_t n = static_cast<uint32_t>(
      std::min<uint64_t>(length, image->bytes.size() - offset));
  std::memcpy(buffer, image->bytes.data() + offset, n);
  return static_cast<int>(n);
}

inline int MemoryWriteAt(void* context, uint32_t offset, const void* buffer, uint32_t length) {
  auto* image = static_cast<MemoryImage*>(context);
  // Only successful writes are counted, and the limit is a total: after 10 writes, a limit of 13
  // lets three more through.
  if (image->failWrites || (image->writeLimit >= 0 && image->writes >= image->writeLimit)) return -5;
  if (uint64_t{offset} + length > image->bytes.size()) return -5;
  std::memcpy(image->bytes.data() + offset, buffer, length);
  ++image->writes;
  return static_cast<int>(length);
}

inline CardImageIo MemoryIo(MemoryImage* image) {
  // The context is the bare pointer, so the image must outlive its use through these callbacks.
  return {image, MemoryReadAt, MemoryWriteAt};
}

constexpr uint32_t kImage8MiB = 8388608;
constexpr uint32_t kImage8MiBSpare = 8650752;
