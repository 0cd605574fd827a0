// SharkPort / X-Port archives (".sps", ".xps"): the magic "SharkPortSave" with its
// length, a type word, three length-prefixed texts (the first is the title), the body
// length, the body, and a shift-sum of the body. The body is the folder's entry, then
// each file's entry followed by its bytes; an entry gives its own length first, names
// in 64-byte fields, the mode word big-endian, and both times. The same container holds
// Game Boy Advance saves, so the body must parse as a PS2 folder before it is taken.
#include "main/browser/saves/psu_format.h"
#include "main/browser/saves/save_bytes.h"
#include "main/browser/saves/save_decoders.h"

namespace {

constexpr size_t kMagicEnd = 0x15;
constexpr size_t kEntryFields = 0x62;  // what is read of an entry: up to both times
constexpr char kNotPs2[] = "refused: the SharkPort file does not hold a PS2 save (the format also holds "
                           "Game Boy Advance saves)";

uint16_t Get16BigEndian(const uint8_t* at) { return static_cast<uint16_t>(at[0] << 8 | at[1]); }

struct Entry {
  size_t length;  // the entry's own bytes
  std::string name;
  uint32_t size;  // folder: entries with "." and ".."; file: bytes
  uint16_t mode;
  DateTime8 created;
  DateTime8 modified;
};

bool ReadEntry(const uint8_t* body, size_t bodySize, size_t offset, Entry* entry, std::string* why) {
  if (!SaveFits(bodySize, offset, 2)) return RefuseSave(why, "refused: the SharkPort body ends inside an entry");
  entry->length = SaveGet16(body + offset);
  if (entry->length < kEntryFields || !SaveFits(bodySize, offset, entry->length))
    return RefuseSave(why, "refused: a SharkPort entry is shorter than its fields or runs past the body");
  const uint8_t* at = body + offset;
  if (!TakeNameField(at + 0x02, 64, &entry->name, why)) return false;
  entry->size = SaveGet32(at + 0x42);
  entry->mode = Get16BigEndian(at + 0x4E);
  entry->created = GetDateTime8(at + 0x52);
  entry->modified = GetDateTime8(at + 0x5A);
  return true;
}

}  // namespace

uint32_t SharkPortChecksum(const uint8_t* bytes, size_t size) {
  uint32_t h = 0;
  for (size_t i = 0; i < size; ++i) h += static_cast<uint32_t>(bytes[i]) << (h % 24);
  return h;
}

bool DecodeSharkPortSave(const uint8_t* bytes, size_t size, size_t limit, SaveImage* image, std::string* why) {
  size_t offset = kMagicEnd;
  for (int text = 0; text < 3; ++text) {
    if (!SaveFits(size, offset, 4) || !SaveFits(size, offset + 4, SaveGet32(bytes + offset)))
      return RefuseSave(why, "refused: the SharkPort file ends inside its header texts");
    const uint32_t length = SaveGet32(bytes + offset);
    if (text == 0) image->archiveTitle.assign(reinterpret_cast<const char*>(bytes + offset + 4), length);
    offset += 4 + length;
  }
  if (!SaveFits(size, offset, 4)) return RefuseSave(why, "refused: the SharkPort file ends before its body");
  const uint32_t bodySize = SaveGet32(bytes + offset);
  offset += 4;
  if (!SaveFits(size, offset, bodySize)) return RefuseSave(why, "refused: the SharkPort body runs past the end of the file");
  const uint8_t* body = bytes + offset;
  if (!SaveFits(size, offset + bodySize, 4))
    return RefuseSave(why, "refused: the SharkPort file ends before its checksum");
  const uint32_t stored = SaveGet32(body + bodySize);
  if (stored != 0 && stored != SharkPortChecksum(body, bodySize))
    return RefuseSave(why, "refused: the SharkPort file's checksum is wrong; the file is damaged");

  Entry folder;
  if (!ReadEntry(body, bodySize, 0, &folder, why)) return false;
  if (!IsFolderMode(folder.mode) || folder.size < 2) return RefuseSave(why, kNotPs2);
  if (static_cast<uint64_t>(folder.size - 2) * kEntryFields > bodySize)
    return RefuseSave(why, "refused: the SharkPort folder names more files than its body can hold");
  image->folderName = folder.name;
  image->folderMode = folder.mode;
  image->created = folder.created;
  image->modified = folder.modified;
  size_t at = folder.length;
  for (uint32_t i = 0; i + 2 < folder.size; ++i) {
    Entry entry;
    if (!ReadEntry(body, bodySize, at, &entry, why)) return false;
    if (!IsFileMode(entry.mode))
      return RefuseSave(why, "refused: member \"" + entry.name + "\" is not a file (saves hold files only)");
    at += entry.length;
    if (!SaveFits(bodySize, at, entry.size))
      return RefuseSave(why, "refused: file \"" + entry.name + "\" runs past the end of the SharkPort body");
    SaveMember file;
    file.name = entry.name;
    file.mode = entry.mode;
    file.created = entry.created;
    file.modified = entry.modified;
    file.bytes.assign(body + at, body + at + entry.size);
    if (!AddSaveMember(image, std::move(file), limit, why)) return false;
    at += entry.size;
  }
  if (at != bodySize) return RefuseSave(why, "refused: the SharkPort entries do not add up to its body length");
  return true;
}
