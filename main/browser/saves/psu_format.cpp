/*
 * Converts between three forms of the same record: the 512-byte archive header, the 64-byte card
 * record, and the structs PsuHeader and EntryStat. An export builds a PsuHeader from an EntryStat
 * and encodes it; an import decodes the header and turns it back with StatOfPsuHeader. Every
 * number passes through the small Put and Get helpers, so the stored layout depends neither on
 * struct padding nor on the processor's byte order.
 */
#include "main/browser/saves/psu_format.h"

#include <cstring>

namespace {

// Low byte first: 0x8427 is stored as 27 84.
void Put16(uint8_t* at, uint16_t value) {
  at[0] = static_cast<uint8_t>(value);
  at[1] = static_cast<uint8_t>(value >> 8);
}
void Put32(uint8_t* at, uint32_t value) {
  for (int i = 0; i < 4; ++i) at[i] = static_cast<uint8_t>(value >> (8 * i));
}
uint16_t Get16(const uint8_t* at) { return static_cast<uint16_t>(at[0] | (at[1] << 8)); }
uint32_t Get32(const uint8_t* at) {
  // Each byte is widened before its shift, because a byte of 0x80 or more moved up by 24 would not
  // fit a signed int.
  return static_cast<uint32_t>(at[0]) | (static_cast<uint32_t>(at[1]) << 8) |
         (static_cast<uint32_t>(at[2]) << 16) | (static_cast<uint32_t>(at[3]) << 24);
}


// A stored name of the full 32 characters has no NUL after it. The copy therefore stops at 32 and
// relies on the cleared 33rd byte to end the text.
void CopyRecordName(char out[kPsuNameSize + 1], const unsigned char* name) {
  std::memset(out, 0, kPsuNameSize + 1);
  for (int i = 0; i < kPsuNameSize && name[i] != '\0'; ++i) out[i] = static_cast<char>(name[i]);
}

}  // namespace

void PutDateTime8(uint8_t at[8], const DateTime8& t) {
  at[0] = t.Resv2;
  at[1] = t.Sec;
  at[2] = t.Min;
  at[3] = t.Hour;
  at[4] = t.Day;
  at[5] = t.Month;
  Put16(at + 6, t.Year);
}

DateTime8 GetDateTime8(const uint8_t at[8]) {
  DateTime8 t{};
  t.Resv2 = at[0];
  t.Sec = at[1];
  t.Min = at[2];
  t.Hour = at[3];
  t.Day = at[4];
  t.Month = at[5];
  t.Year = Get16(at + 6);
  return t;
}

void EncodePsuHeader(const PsuHeader& header, uint8_t out[kPsuHeaderSize]) {
  // Clears the gaps between the fields too, so equal headers encode to equal bytes.
  std::memset(out, 0, kPsuHeaderSize);
  Put16(out + 0x00, header.mode);
  Put16(out + 0x02, header.reserved1);
  Put32(out + 0x04, header.size);
  PutDateTime8(out + 0x08, header.created);
  PutDateTime8(out + 0x18, header.modified);
  Put32(out + 0x20, header.reserved2);
  Put32(out + 0x24, header.reserved3);
  // Copies the text without its NUL; the cleared buffer already supplies the zeros after it.
  std::memcpy(out + 0x40, header.name, std::strlen(header.name));
}

// Bytes 0x10 to 0x17 (a card cluster number in archives of some tools), 0x28 to 0x3F and
// 0x60 on are not read.
void DecodePsuHeader(const uint8_t in[kPsuHeaderSize], PsuHeader* header) {
  header->mode = Get16(in + 0x00);
  header->reserved1 = Get16(in + 0x02);
  header->size = Get32(in + 0x04);
  header->created = GetDateTime8(in + 0x08);
  header->modified = GetDateTime8(in + 0x18);
  header->reserved2 = Get32(in + 0x20);
  header->reserved3 = Get32(in + 0x24);
  CopyRecordName(header->name, in + 0x40);
}

PsuHeader PsuFolderHeader(const EntryStat& folder, uint32_t members) {
  PsuHeader header;
  header.mode = folder.AttrFile;
  header.reserved1 = folder.Reserve1;
  header.size = members;
  header.created = folder._Create;
  header.modified = folder._Modify;
  header.reserved2 = folder.Reserve2;
  header.reserved3 = folder.PdaAplNo;
  CopyRecordName(header.name, folder.EntryName);
  return header;
}

PsuHeader PsuDotHeader(const EntryStat& folder, const char* name) {
  PsuHeader header;
  // The mode is fixed rather than taken from the folder's record, and size stays 0, which is what
  // PsuIsDotMember looks for.
  header.mode = kSynthFolderAttr;
  header.created = folder._Create;
  header.modified = folder._Modify;
  std::strncpy(header.name, name, kPsuNameSize);
  return header;
}

PsuHeader PsuFileHeader(const EntryStat& file) {
  PsuHeader header;
  header.mode = file.AttrFile;
  header.size = file.FileSizeByte;
  header.created = file._Create;
  header.modified = file._Modify;
  CopyRecordName(header.name, file.EntryName);
  return header;
}

EntryStat StatOfPsuHeader(const PsuHeader& header) {
  EntryStat stat{};
  stat._Create = header.created;
  stat._Modify = header.modified;
  stat.FileSizeByte = header.size;
  stat.AttrFile = header.mode;
  stat.Reserve1 = header.reserved1;
  stat.Reserve2 = header.reserved2;
  stat.PdaAplNo = header.reserved3;
  // Of a 32-character name no terminator is stored, so read EntryName through EntryRecordName and
  // not as a C string.
  std::memcpy(stat.EntryName, header.name, std::strlen(header.name));
  return stat;
}

uint32_t PsuFillBytes(uint32_t size) {
  // 10 bytes need 1014 of fill and 1025 need 1023, while 0 and 1024 need none; without the test
  // for 0 a full block would be added.
  const uint32_t over = size % kPsuBlockSize;
  return over == 0 ? 0 : kPsuBlockSize - over;
}

bool PsuIsFolderMember(const PsuHeader& header) { return (header.mode & kAttrFolder) != 0; }
// Goes by the mode and size alone and does not look at the name.
bool PsuIsDotMember(const PsuHeader& header) { return PsuIsFolderMember(header) && header.size == 0; }

void EncodeEntryRecord(const EntryStat& stat, uint8_t out[kEntryRecordSize]) {
  // The offsets differ from the archive header's: here the two times are adjacent, and the size
  // and attribute word come after them.
  std::memset(out, 0, kEntryRecordSize);
  PutDateTime8(out + 0, stat._Create);
  PutDateTime8(out + 8, stat._Modify);
  Put32(out + 16, stat.FileSizeByte);
  Put16(out + 20, stat.AttrFile);
  Put16(out + 22, stat.Reserve1);
  Put32(out + 24, stat.Reserve2);
  Put32(out + 28, stat.PdaAplNo);
  // Takes all 32 bytes, so whatever follows a NUL inside the field also survives encoding and
  // decoding.
  std::memcpy(out + 32, stat.EntryName, kPsuNameSize);
}

void DecodeEntryRecord(const uint8_t in[kEntryRecordSize], EntryStat* stat) {
  *stat = EntryStat{};
  stat->_Create = GetDateTime8(in + 0);
  stat->_Modify = GetDateTime8(in + 8);
  stat->FileSizeByte = Get32(in + 16);
  stat->AttrFile = Get16(in + 20);
  stat->Reserve1 = Get16(in + 22);
  stat->Reserve2 = Get32(in + 24);
  stat->PdaAplNo = Get32(in + 28);
  std::memcpy(stat->EntryName, in + 32, kPsuNameSize);
}

void EntryRecordName(const EntryStat& stat, char out[kPsuNameSize + 1]) { CopyRecordName(out, stat.EntryName); }

bool IsPlainEntryName(const char* name) {
  if (name[0] == '\0' || std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0) return false;
  // Printable ASCII only, as the card tool's put takes names: the browser shows no other
  // characters, and control bytes in a name would reach a terminal.
  for (const char* c = name; *c != '\0'; ++c)
    if (static_cast<unsigned char>(*c) < 0x20 || static_cast<unsigned char>(*c) >= 0x7F) return false;
  // A separator would lead out of the save folder, and a colon could make the name read as a
  // device path such as "mc0:".
  return std::strpbrk(name, "/\\:") == nullptr;
}
