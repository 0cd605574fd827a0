// ".max" archives: a 92-byte header (magic, CRC-32 of the file, folder name, title,
// compressed and unpacked lengths, file count) and an LZARI stream of records: length,
// 32-byte name, bytes, zero fill up to the next offset that is 8 past a multiple of 16.
// Modes and times are not kept: files get 0x8417, the folder 0x8427, and the card's
// own times.
#include <cstring>

#include "main/browser/saves/save_bytes.h"
#include "main/browser/saves/save_crc32.h"
#include "main/browser/saves/save_decoders.h"
#include "main/browser/saves/save_lzari.h"

namespace {

constexpr size_t kHeaderSize = 0x5C;
constexpr size_t kCrcOffset = 0x0C;
constexpr size_t kRecordHeader = 36;

size_t NextRecord(size_t end) { return (end + 8 + 15) / 16 * 16 - 8; }

uint32_t FileCrc(const uint8_t* bytes, size_t size) {
  const uint8_t zeros[4] = {};
  uint32_t crc = Crc32(0, bytes, kCrcOffset);
  crc = Crc32(crc, zeros, 4);
  return Crc32(crc, bytes + kCrcOffset + 4, size - kCrcOffset - 4);
}

}  // namespace

bool DecodeMaxSave(const uint8_t* bytes, size_t size, size_t limit, SaveImage* image, std::string* why) {
  if (size < kHeaderSize) return RefuseSave(why, "refused: the .max archive is shorter than its header");
  const uint32_t stored = SaveGet32(bytes + kCrcOffset);
  if (stored != 0 && stored != FileCrc(bytes, size))
    return RefuseSave(why, "refused: the .max archive's checksum (CRC-32) is wrong; the file is damaged");
  if (!TakeNameField(bytes + 0x10, 32, &image->folderName, why)) return false;
  image->archiveTitle = FieldText(bytes + 0x30, 32);
  const uint32_t count = SaveGet32(bytes + 0x54);
  const uint32_t length = SaveGet32(bytes + 0x58);
  if (length > limit)
    return RefuseSave(why, "refused: the .max archive declares " + std::to_string(length) +
                               " bytes of files, more than the card can take (" + std::to_string(limit) + ")");
  if (static_cast<uint64_t>(count) * kRecordHeader > length)
    return RefuseSave(why, "refused: the .max archive names more files than its data can hold");
  std::vector<uint8_t> area;
  if (!LzariDecode(bytes + kHeaderSize, size - kHeaderSize, length, &area, why)) return false;
  size_t offset = 0;
  for (uint32_t i = 0; i < count; ++i) {
    if (!SaveFits(area.size(), offset, kRecordHeader))
      return RefuseSave(why, "refused: the .max archive ends inside a file's record");
    const uint32_t fileLength = SaveGet32(area.data() + offset);
    SaveMember file;
    if (!TakeNameField(area.data() + offset + 4, 32, &file.name, why)) return false;
    if (!SaveFits(area.size(), offset + kRecordHeader, fileLength))
      return RefuseSave(why, "refused: file \"" + file.name + "\" runs past the end of the .max archive's data");
    const uint8_t* data = area.data() + offset + kRecordHeader;
    file.mode = kDefaultFileMode;
    file.bytes.assign(data, data + fileLength);
    if (!AddSaveMember(image, std::move(file), limit, why)) return false;
    offset = NextRecord(offset + kRecordHeader + fileLength);
  }
  return true;
}

std::vector<uint8_t> EncodeMaxSave(const SaveImage& image, const std::string& title) {
  std::vector<uint8_t> area;
  for (const SaveMember& file : image.files) {
    if (!area.empty()) area.resize(NextRecord(area.size()), 0);
    SaveAppend32(&area, static_cast<uint32_t>(file.bytes.size()));
    uint8_t name[32] = {};
    std::memcpy(name, file.name.data(), file.name.size() < 32 ? file.name.size() : 32);
    area.insert(area.end(), name, name + 32);
    area.insert(area.end(), file.bytes.begin(), file.bytes.end());
  }
  if (!area.empty()) area.resize(NextRecord(area.size()), 0);  // fill after the last record too, as other writers do
  const std::vector<uint8_t> stream = LzariEncode(area.data(), area.size());
  std::vector<uint8_t> out(kHeaderSize, 0);
  std::memcpy(out.data(), "Ps2PowerSave", 12);
  std::memcpy(out.data() + 0x10, image.folderName.data(), image.folderName.size() < 32 ? image.folderName.size() : 32);
  // Readers want a title: the folder's name stands in for a missing one.
  const std::string shown = title.empty() ? image.folderName : title;
  std::memcpy(out.data() + 0x30, shown.data(), shown.size() < 32 ? shown.size() : 32);
  SavePut32(out.data() + 0x50, static_cast<uint32_t>(stream.size() + 4));
  SavePut32(out.data() + 0x54, static_cast<uint32_t>(image.files.size()));
  SavePut32(out.data() + 0x58, static_cast<uint32_t>(area.size()));
  out.insert(out.end(), stream.begin(), stream.end());
  SavePut32(out.data() + kCrcOffset, FileCrc(out.data(), out.size()));
  return out;
}
