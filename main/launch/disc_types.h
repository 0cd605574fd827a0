// Disc types: the drive's type codes, the two codes of the program's own for ESR discs,
// and the display name of each (at most 15 characters).
#pragma once

constexpr int kDiscEsrOff = 21;  // a video DVD that carries the ESR marker
constexpr int kDiscEsrOn = 22;   // a PS2 DVD that carries the ESR marker

struct DiscTypeEntry {
  int code;
  char name[16];
};
// The sixteen named types, then an entry with an empty name that ends the table.
extern const DiscTypeEntry discTypeNames[17];

// The name of a type code; a code not in the table gets the first entry's name ("!").
const char* DiscTypeName(int code);
// Whether the drive's type is one the launcher acts on: 16 to 20, 253 or 254.
bool DiscTypeRecognised(int code);
