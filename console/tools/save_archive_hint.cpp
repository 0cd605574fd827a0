/*
 * Judges a path by its extension alone, without opening the file; an empty result means the name
 * gives no reason to object.
 */
#include "console/tools/save_archive_hint.h"

#include <cctype>

std::string SaveArchiveInsteadOfCard(const std::string& imagePath) {
  const size_t dot = imagePath.rfind('.');
  // A slash after the last dot means the dot belongs to a folder, as in "old.psu/card", so the
  // file has no extension.
  if (dot == std::string::npos || imagePath.find('/', dot) != std::string::npos) return {};
  std::string extension = imagePath.substr(dot + 1);
  for (char& c : extension) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  for (const char* archive : {"psu", "max", "cbs", "sps", "xps", "psv"}) {
    if (extension != archive) continue;
    return imagePath + " is a save archive, not a memory-card image; `kestrel card CARD.ps2 import " + imagePath +
           "` puts its save onto the card CARD.ps2";
  }
  return {};
}
