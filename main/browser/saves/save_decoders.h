// The readers of each archive format (all bounded: a size field is trusted only as far
// as the bytes it describes are there, and no reader unpacks more than `limit` bytes of
// members) and the writers of the formats the card tool exports. Each reader: true, or
// false with the reason in why; image->format is set by the caller.
#pragma once

#include <string>
#include <vector>

#include "main/browser/saves/save_image.h"

bool DecodePsuSave(const uint8_t* bytes, size_t size, size_t limit, SaveImage* image, std::string* why);
bool DecodeMaxSave(const uint8_t* bytes, size_t size, size_t limit, SaveImage* image, std::string* why);
bool DecodeCbsSave(const uint8_t* bytes, size_t size, size_t limit, SaveImage* image, std::string* why);
bool DecodeSharkPortSave(const uint8_t* bytes, size_t size, size_t limit, SaveImage* image, std::string* why);
bool DecodePsvSave(const uint8_t* bytes, size_t size, size_t limit, SaveImage* image, std::string* why);

// The shift-sum that ends a SharkPort file, over its body.
uint32_t SharkPortChecksum(const uint8_t* bytes, size_t size);

// A ".psu" of the save: folder header, "." and "..", then each file's header and bytes
// with 0xFF fill up to a multiple of 1024.
std::vector<uint8_t> EncodePsuSave(const SaveImage& image);
// A ".max" of the save (title: the display title for its header, ASCII).
std::vector<uint8_t> EncodeMaxSave(const SaveImage& image, const std::string& title);

// Shared steps of the readers.
// The text of a NUL-padded field (cut at the first NUL); false, with why, when the name
// is longer than a card name.
bool TakeNameField(const uint8_t* at, size_t field, std::string* name, std::string* why);
// The text of a NUL-padded field, cut at the first NUL.
std::string FieldText(const uint8_t* at, size_t field);
// Adds a file to the image while the members stay within limit; false with why past it
// or for a folder. A file whose mode is no file's gets kDefaultFileMode.
constexpr uint16_t kDefaultFileMode = 0x8417;
bool AddSaveMember(SaveImage* image, SaveMember member, size_t limit, std::string* why);
// Whether a mode word is a folder's or a file's.
inline bool IsFolderMode(uint32_t mode) { return (mode & 0x8030) == 0x8020; }
inline bool IsFileMode(uint32_t mode) { return (mode & 0x8030) == 0x8010; }
// A refusal: false with why set.
inline bool RefuseSave(std::string* why, const std::string& reason) {
  *why = reason;
  return false;
}
