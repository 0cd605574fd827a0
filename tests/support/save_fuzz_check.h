// What every save-archive reader must hold on any input, for the fuzz targets: a refusal
// gives its reason; an accepted save stays within the limit and comes through the .psu
// it is imported as unchanged.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "main/browser/saves/save_decoders.h"

constexpr size_t kFuzzSaveLimit = size_t{1} << 20;

// The input with `magic` in front and a copy of exactly that size, so that a read past
// the end is caught.
inline std::vector<uint8_t> WithMagic(const std::string& magic, const uint8_t* data, size_t size) {
  std::vector<uint8_t> file(magic.begin(), magic.end());
  file.insert(file.end(), data, data + size);
  return file;
}

inline void CheckSaveReader(bool (*reader)(const uint8_t*, size_t, size_t, SaveImage*, std::string*),
                            const std::vector<uint8_t>& file) {
  SaveImage image;
  std::string why;
  if (!reader(file.data(), file.size(), kFuzzSaveLimit, &image, &why)) {
    if (why.empty()) __builtin_trap();
    return;
  }
  size_t total = 0;
  for (const SaveMember& member : image.files) total += member.bytes.size();
  if (total != image.memberBytes || total > kFuzzSaveLimit) __builtin_trap();
  const std::vector<uint8_t> psu = EncodePsuSave(image);
  SaveImage back;
  if (!DecodePsuSave(psu.data(), psu.size(), kFuzzSaveLimit, &back, &why)) return;  // names the card refuses
  if (back.files.size() != image.files.size()) __builtin_trap();
  for (size_t i = 0; i < back.files.size(); ++i)
    if (back.files[i].bytes != image.files[i].bytes || back.files[i].name != image.files[i].name) __builtin_trap();
}

// A decompressor asked for up to 16 times the input (at most 64 KiB): all of it, or a
// refusal with its reason.
inline void CheckUnpacker(bool (*unpack)(const uint8_t*, size_t, size_t, std::vector<uint8_t>*, std::string*),
                          const uint8_t* data, size_t size) {
  const std::vector<uint8_t> stream(data, data + size);
  std::vector<uint8_t> out;
  std::string why;
  const size_t wanted = size * 16 < 65536 ? size * 16 : 65536;
  if (unpack(stream.data(), stream.size(), wanted, &out, &why) ? out.size() != wanted : why.empty()) __builtin_trap();
  if (out.size() > wanted) __builtin_trap();
}
