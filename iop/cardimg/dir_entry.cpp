/*
 * Converts directory entries between their 512-byte form on the card and CardDirEntry, field by
 * field at fixed offsets. Parsing keeps only the fields the struct has, and building zeroes
 * everything else, so bytes outside those fields do not survive a parse followed by a build.
 */
#include "iop/cardimg/dir_entry.h"

#include <cstring>

#include "iop/cardimg/card_bytes.h"

namespace {

// Copies a name of at most 32 bytes; the rest of the field is zero.
void CopyName(char* field, const char* name) {
  // The bound is tested before the byte is read, so a 32-byte name needs no NUL after it; longer
  // names are cut.
  size_t length = 0;
  while (length < kCardNameLen && name[length] != '\0') ++length;
  std::memset(field, 0, kCardNameLen);
  std::memcpy(field, name, length);
}

}  // namespace

void ParseCardDirEntry(const uint8_t bytes[kCardEntryLen], CardDirEntry* entry) {
  entry->mode = CardGet16(bytes + 0x00);
  entry->length = CardGet32(bytes + 0x04);
  std::memcpy(entry->created, bytes + 0x08, 8);
  entry->cluster = CardGet32(bytes + 0x10);
  entry->dirEntry = CardGet32(bytes + 0x14);
  std::memcpy(entry->modified, bytes + 0x18, 8);
  entry->attr = CardGet32(bytes + 0x20);
  // A name fills the field without a NUL when it is 32 bytes long.
  std::memcpy(entry->name, bytes + 0x40, kCardNameLen);
  entry->name[kCardNameLen] = '\0';
}

void BuildCardDirEntry(const CardDirEntry& entry, uint8_t bytes[kCardEntryLen]) {
  std::memset(bytes, 0, kCardEntryLen);
  CardPut16(bytes + 0x00, entry.mode);
  CardPut32(bytes + 0x04, entry.length);
  std::memcpy(bytes + 0x08, entry.created, 8);
  CardPut32(bytes + 0x10, entry.cluster);
  CardPut32(bytes + 0x14, entry.dirEntry);
  std::memcpy(bytes + 0x18, entry.modified, 8);
  CardPut32(bytes + 0x20, entry.attr);
  CopyName(reinterpret_cast<char*>(bytes + 0x40), entry.name);
}

CardDirEntry MakeCardDirEntry(uint16_t mode, uint32_t length, uint32_t cluster,
                              const char* name, const uint8_t now[8]) {
  // The empty initializer leaves dirEntry and attr at zero, as no parameter sets them.
  CardDirEntry entry{};
  entry.mode = mode;
  entry.length = length;
  entry.cluster = cluster;
  std::memcpy(entry.created, now, 8);
  std::memcpy(entry.modified, now, 8);
  CopyName(entry.name, name);
  // CopyName fills only the first 32 bytes; the terminator is the 33rd.
  entry.name[kCardNameLen] = '\0';
  return entry;
}
