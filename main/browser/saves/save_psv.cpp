// PS3 exports (".psv") of PS2 saves: a 64-byte header (magic "\0VSP", seed and
// signature, save type 2), the PS2 header (icon offsets, file count), the folder's
// record at 0x68 (times, mode, name) and one 60-byte record per file from 0xA0 (times,
// length, mode, name, the offset of its bytes). The signature is keyed by the PS3 and
// is not checked; a PS1 export (type 1) is not a PS2 folder and is refused.
#include "main/browser/saves/psu_format.h"
#include "main/browser/saves/save_bytes.h"
#include "main/browser/saves/save_decoders.h"

namespace {

constexpr size_t kFilesOffset = 0xA0;
constexpr size_t kFileRecord = 60;
constexpr uint32_t kPs2Type = 2;
constexpr uint32_t kPs1Type = 1;

}  // namespace

bool DecodePsvSave(const uint8_t* bytes, size_t size, size_t limit, SaveImage* image, std::string* why) {
  if (size < kFilesOffset) return RefuseSave(why, "refused: the .psv file is shorter than its header");
  if (SaveGet32(bytes + 4) != 0) return RefuseSave(why, "refused: not a PS3 save export (its second word is not 0)");
  const uint32_t type = SaveGet32(bytes + 0x3C);
  if (type == kPs1Type) return RefuseSave(why, "refused: the .psv holds a PS1 save, not a PS2 save folder");
  if (type != kPs2Type) return RefuseSave(why, "refused: the .psv holds a save of unknown type " + std::to_string(type));
  const uint32_t count = SaveGet32(bytes + 0x64);
  if (count > (size - kFilesOffset) / kFileRecord)
    return RefuseSave(why, "refused: the .psv names more files than it can hold");
  if (!TakeNameField(bytes + 0x80, 32, &image->folderName, why)) return false;
  image->created = GetDateTime8(bytes + 0x68);
  image->modified = GetDateTime8(bytes + 0x70);
  const uint32_t mode = SaveGet32(bytes + 0x7C);
  image->folderMode = IsFolderMode(mode) ? static_cast<uint16_t>(mode) : kSynthFolderAttr;
  for (uint32_t i = 0; i < count; ++i) {
    const uint8_t* record = bytes + kFilesOffset + kFileRecord * i;
    SaveMember file;
    if (!TakeNameField(record + 0x18, 32, &file.name, why)) return false;
    const uint32_t length = SaveGet32(record + 0x10);
    const uint32_t offset = SaveGet32(record + 0x38);
    if (!SaveFits(size, offset, length))
      return RefuseSave(why, "refused: file \"" + file.name + "\" runs past the end of the .psv");
    file.created = GetDateTime8(record + 0x00);
    file.modified = GetDateTime8(record + 0x08);
    file.mode = static_cast<uint16_t>(SaveGet32(record + 0x14));
    file.bytes.assign(bytes + offset, bytes + offset + length);
    if (!AddSaveMember(image, std::move(file), limit, why)) return false;
  }
  return true;
}
