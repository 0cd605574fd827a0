// ".cbs" archives: a header (magic "CFU\0", data offset, unpacked length, folder name,
// times and mode, title) and a body that is a zlib stream encrypted with the archive's
// RC4 keystream. Unpacked, the body is a run of 64-byte file headers (times, length,
// mode, name) each followed by its bytes, without fill. The header's "compressed size"
// has two meanings among writers and is not read.
#include "main/browser/saves/psu_format.h"
#include "main/browser/saves/save_bytes.h"
#include "main/browser/saves/save_cbs_cipher.h"
#include "main/browser/saves/save_decoders.h"
#include "main/browser/saves/save_inflate.h"

namespace {

constexpr size_t kFieldsEnd = 0xA4;     // the header's fields up to the title
constexpr size_t kRecordHeader = 0x40;

}  // namespace

bool DecodeCbsSave(const uint8_t* bytes, size_t size, size_t limit, SaveImage* image, std::string* why) {
  if (size < kFieldsEnd) return RefuseSave(why, "refused: the .cbs archive is shorter than its header");
  const uint32_t dataOffset = SaveGet32(bytes + 0x08);
  const uint32_t length = SaveGet32(bytes + 0x0C);
  if (dataOffset < kFieldsEnd || dataOffset > size)
    return RefuseSave(why, "refused: the .cbs archive's data offset lies outside the file");
  if (length > limit)
    return RefuseSave(why, "refused: the .cbs archive declares " + std::to_string(length) +
                               " bytes of files, more than the card can take (" + std::to_string(limit) + ")");
  if (!TakeNameField(bytes + 0x14, 32, &image->folderName, why)) return false;
  image->created = GetDateTime8(bytes + 0x34);
  image->modified = GetDateTime8(bytes + 0x3C);
  const uint32_t mode = SaveGet32(bytes + 0x48);
  image->folderMode = IsFolderMode(mode) ? static_cast<uint16_t>(mode) : kSynthFolderAttr;
  image->archiveTitle = FieldText(bytes + 0x5C, 72);
  std::vector<uint8_t> body(bytes + dataOffset, bytes + size);
  CbsCrypt(body.data(), body.size());
  std::vector<uint8_t> area;
  if (!ZlibInflate(body.data(), body.size(), length, &area, why)) return false;
  size_t offset = 0;
  while (offset < area.size()) {
    if (!SaveFits(area.size(), offset, kRecordHeader))
      return RefuseSave(why, "refused: the .cbs archive ends inside a file's header");
    const uint8_t* record = area.data() + offset;
    SaveMember file;
    if (!TakeNameField(record + 0x20, 32, &file.name, why)) return false;
    const uint32_t fileLength = SaveGet32(record + 0x10);
    if (!SaveFits(area.size(), offset + kRecordHeader, fileLength))
      return RefuseSave(why, "refused: file \"" + file.name + "\" runs past the end of the .cbs archive's data");
    file.created = GetDateTime8(record + 0x00);
    file.modified = GetDateTime8(record + 0x08);
    file.mode = SaveGet16(record + 0x14);
    file.bytes.assign(record + kRecordHeader, record + kRecordHeader + fileLength);
    if (!AddSaveMember(image, std::move(file), limit, why)) return false;
    offset += kRecordHeader + fileLength;
  }
  return true;
}
