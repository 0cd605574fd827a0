/*
 * Escapes a name byte by byte into a new string, which ShownNameInto then cuts to the caller's
 * buffer.
 */
#include "main/browser/listing/shown_name.h"

#include <cstdio>

std::string ShownName(const std::string& name) {
  std::string shown;
  shown.reserve(name.size());
  for (const char c : name) {
    // Where char is signed, 0xC3 would otherwise be negative and print as more than two hex
    // digits.
    const unsigned char byte = static_cast<unsigned char>(c);
    if (byte == '\\') {
      shown += "\\\\";
    } else if (byte >= 0x20 && byte < 0x7F) {
      shown += c;
    } else {
      char escaped[5];
      std::snprintf(escaped, sizeof escaped, "\\x%02X", byte);
      shown += escaped;
    }
  }
  return shown;
}

void ShownNameInto(const char* name, char* out, size_t outSize) {
  if (outSize == 0) return;
  std::snprintf(out, outSize, "%s", ShownName(name).c_str());
}
