// What installing a disc image needs to know of it: its size in 2048-byte sectors, the
// start-up file named by the BOOT2 line of the SYSTEM.CNF in its root folder, and the
// layer break of a dual-layer DVD image (a second volume descriptor where the first
// layer's volume ends).
#pragma once

#include <cstdint>
#include <string>

constexpr uint32_t kIsoSectorSize = 2048;

struct GameIso {
  uint64_t bytes = 0;
  uint64_t sectors = 0;     // 2048-byte sectors
  std::string startup;      // as SYSTEM.CNF writes it, e.g. "SLUS_123.45"
  uint32_t layerBreak = 0;  // 0: single layer
};

// Reads the image at path; 0, or 1 with a one-line reason in *problem.
int ReadGameIso(const std::string& path, GameIso* iso, std::string* problem);
// The start-up file of a SYSTEM.CNF text: after "BOOT2", blanks and "=", then
// "cdrom0:\" or "cdrom1:\", the name up to ";" or the end of the line. Empty when the
// text has no such line.
std::string BootFileOfSystemCnf(const std::string& text);
