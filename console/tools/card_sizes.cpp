/*
 * Turns a size text into image bytes: "8M" is 16384 pages, or 8,650,752 bytes with spare areas.
 */
#include "console/tools/card_sizes.h"

long long CardImageBytes(const std::string& sizeText, bool spare) {
  for (const long long mebibytes : {8, 16, 32, 64}) {
    if (sizeText != std::to_string(mebibytes) + "M") continue;
    const long long pages = mebibytes * 2048;
    return pages * (spare ? 528 : 512);
  }
  return -1;
}
