// ISO 9660 images for tests, made from a folder with xorriso.
#pragma once

#include <cstdlib>
#include <fstream>
#include <string>

// Makes image from the files in folder; true on success.
inline bool MakeIsoImage(const std::string& folder, const std::string& image) {
  const std::string command = "xorriso -as mkisofs -quiet -o '" + image + "' '" + folder +
                              "' >/dev/null 2>&1";
  return std::system(command.c_str()) == 0;
}

// Writes bytes into the image at a byte offset (sector 14 lies in the system area, which
// the file system leaves unused).
inline void PatchImage(const std::string& image, long offset, const std::string& bytes) {
  std::fstream file(image, std::ios::in | std::ios::out | std::ios::binary);
  file.seekp(offset);
  file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}
