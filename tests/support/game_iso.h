// PS2 game disc images for tests, made with xorriso from a folder written here: a
// SYSTEM.CNF (or none), a data file with a pattern, and the image padded to an exact
// size with a hole, so that the sizes in the tests are whole numbers worked out by hand.
#pragma once

#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <string>

#include "tests/support/iso_image.h"
#include "tests/support/temp_folder.h"

struct GameIsoContents {
  std::string systemCnf = "BOOT2 = cdrom0:\\SLUS_123.45;1\nVER = 1.00\nVMODE = NTSC\n";  // empty: none
  uint64_t bytes = 5u << 20;  // the image's final size (a hole after the file system)
};

// A pattern no two 2048-byte sectors share, so that a misplaced sector shows.
inline std::string GamePattern(size_t length, uint32_t seed) {
  std::string bytes(length, '\0');
  uint32_t x = seed * 2654435761u + 1;
  for (size_t i = 0; i < length; ++i) {
    x = x * 1103515245u + 12345u;
    bytes[i] = static_cast<char>(x >> 23);
  }
  return bytes;
}

// Makes the image at `image` from a folder beside it; true on success.
inline bool MakeGameIso(const TempFolder& folder, const std::string& image, const GameIsoContents& contents,
                        uint32_t seed = 1) {
  const std::string files = image + ".files";
  folder.Write(files.substr(folder.path.size() + 1) + "/DATA.BIN", GamePattern(300000, seed));
  if (!contents.systemCnf.empty()) folder.Write(files.substr(folder.path.size() + 1) + "/SYSTEM.CNF", contents.systemCnf);
  if (!MakeIsoImage(files, image)) return false;
  struct stat status {};
  if (stat(image.c_str(), &status) != 0 || static_cast<uint64_t>(status.st_size) > contents.bytes) return false;
  return truncate(image.c_str(), static_cast<off_t>(contents.bytes)) == 0;
}
