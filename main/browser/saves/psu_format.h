// The save archive (".psu"): a save folder packed into one file. A 512-byte folder
// header whose size field counts the member headers that follow; the members "." and
// ".." (headers only), then one member per file: a 512-byte header, the file's bytes,
// and 0xFF fill up to the next multiple of 1024. Headers use the memory card's own
// directory-record layout, little-endian, and are read and written field by field.
#pragma once

#include <cstdint>

#include "main/browser/listing/file_entry.h"

constexpr int kPsuHeaderSize = 512;
constexpr int kPsuBlockSize = 1024;
constexpr int kPsuNameSize = 32;
constexpr uint8_t kPsuFillByte = 0xFF;

struct PsuHeader {
  uint16_t mode = 0;        // attribute word
  uint16_t reserved1 = 0;   // the record's first reserved word
  uint32_t size = 0;        // folder: member count; file: bytes; "." and "..": 0
  DateTime8 created{};
  DateTime8 modified{};
  uint32_t reserved2 = 0;   // the record's second reserved word
  uint32_t reserved3 = 0;   // and the word after it
  char name[kPsuNameSize + 1] = {};  // always NUL-terminated here
};

// A time stamp as its 8 stored bytes (reserved, second, minute, hour, day, month, year
// little-endian) and back.
void PutDateTime8(uint8_t out[8], const DateTime8& time);
DateTime8 GetDateTime8(const uint8_t in[8]);

void EncodePsuHeader(const PsuHeader& header, uint8_t out[kPsuHeaderSize]);
void DecodePsuHeader(const uint8_t in[kPsuHeaderSize], PsuHeader* header);

// The folder header of a save folder's record, with `members` as its size.
PsuHeader PsuFolderHeader(const EntryStat& folder, uint32_t members);
// "." or ".." of that folder: mode 0x8427, the folder's times, nothing else.
PsuHeader PsuDotHeader(const EntryStat& folder, const char* name);
// A file member: mode, size, times and name from the record, reserved fields zero.
PsuHeader PsuFileHeader(const EntryStat& file);
// The card record a header describes (size as the header gives it).
EntryStat StatOfPsuHeader(const PsuHeader& header);

// Fill bytes after a member's data: up to the next multiple of 1024 (none on a multiple).
uint32_t PsuFillBytes(uint32_t size);
// "." and ".." members: the folder bit with size 0.
bool PsuIsDotMember(const PsuHeader& header);
bool PsuIsFolderMember(const PsuHeader& header);

// The 64-byte card record as the attribute file keeps it (the memory card's own layout:
// created, modified, size, attribute word, reserved words, name).
constexpr int kEntryRecordSize = 64;
void EncodeEntryRecord(const EntryStat& stat, uint8_t out[kEntryRecordSize]);
void DecodeEntryRecord(const uint8_t in[kEntryRecordSize], EntryStat* stat);
// The record's name as a text (at most 32 characters).
void EntryRecordName(const EntryStat& stat, char out[kPsuNameSize + 1]);
// A name that may become an entry inside a save folder: not empty, not "." or "..", no
// "/" or "\" and no ":", printable ASCII only.
bool IsPlainEntryName(const char* name);
