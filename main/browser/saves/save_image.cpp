/*
 * Recognises a save archive by its first bytes, runs the decoder for that format and holds shared
 * checks on names, modes and total size. DecodeSaveArchive drives it: the image is emptied, one
 * decoder fills it, and anything but a psu is then encoded as a psu and decoded again as a test.
 * That second image is thrown away, so the caller keeps what the first decoder made.
 */
#include "main/browser/saves/save_image.h"

#include <cstring>

#include "main/browser/saves/save_decoders.h"

namespace {

constexpr size_t kMaxCardName = 32;

// The length is passed in because some magics hold zero bytes, where a string compare would stop.
// The size is tested first, so a file shorter than the magic is not read past its end.
bool StartsWith(const uint8_t* bytes, size_t size, const char* magic, size_t length) {
  return size >= length && std::memcmp(bytes, magic, length) == 0;
}

}  // namespace

SaveFormat DetectSaveFormat(const uint8_t* bytes, size_t size) {
  if (StartsWith(bytes, size, "Ps2PowerSave", 12)) return SaveFormat::kMax;
  if (StartsWith(bytes, size, "CFU\0", 4)) return SaveFormat::kCbs;
  if (StartsWith(bytes, size, "\x0d\0\0\0SharkPortSave", 17)) return SaveFormat::kSharkPort;
  if (StartsWith(bytes, size, "\0VSP", 4)) return SaveFormat::kPsv;
  return SaveFormat::kPsu;
}

const char* SaveFormatName(SaveFormat format) {
  switch (format) {
    case SaveFormat::kPsu: return "psu";
    case SaveFormat::kMax: return "max";
    case SaveFormat::kCbs: return "cbs";
    case SaveFormat::kSharkPort: return "sps/xps";
    case SaveFormat::kPsv: return "psv";
    default: return "unknown";
  }
}

// Leaves folderName alone; the caller has to set it separately.
void SetFolderRecord(SaveImage* image, const EntryStat& record) {
  image->folderMode = record.AttrFile;
  image->created = record._Create;
  image->modified = record._Modify;
  image->folderReserved1 = record.Reserve1;
  image->folderReserved2 = record.Reserve2;
  image->folderReserved3 = record.PdaAplNo;
}

bool IsUnknownStamp(const DateTime8& stamp) {
  return stamp.Resv2 == 0 && stamp.Sec == 0 && stamp.Min == 0 && stamp.Hour == 0 && stamp.Day == 0 &&
         stamp.Month == 0 && stamp.Year == 0;
}

// A name that fills its field has no closing zero, so the scan stops at `field` too.
std::string FieldText(const uint8_t* at, size_t field) {
  size_t length = 0;
  while (length < field && at[length] != 0) ++length;
  return std::string(reinterpret_cast<const char*>(at), length);
}

// The name is stored even when it is refused, so callers must go by the result.
bool TakeNameField(const uint8_t* at, size_t field, std::string* name, std::string* why) {
  *name = FieldText(at, field);
  if (name->size() <= kMaxCardName) return true;
  return RefuseSave(why, "refused: the name \"" + *name + "\" is longer than a card name (32 characters)");
}

bool AddSaveMember(SaveImage* image, SaveMember member, size_t limit, std::string* why) {
  // Tested on the mode as it came, before the default below could replace it and turn a folder
  // into a file.
  if ((member.mode & kAttrFolder) != 0)
    return RefuseSave(why, "refused: member \"" + member.name + "\" is a folder (saves hold files only)");
  if (!IsFileMode(member.mode)) member.mode = kDefaultFileMode;  // a writer that kept no mode
  // A total equal to the limit still fits: with 60 bytes held and a limit of 100, a member of 40
  // passes and one of 41 is refused. A refusal leaves the image unchanged.
  const size_t total = image->memberBytes + member.bytes.size();
  if (total > limit)
    return RefuseSave(why, "refused: the save holds more bytes (" + std::to_string(total) +
                               ") than the card can take (" + std::to_string(limit) + ")");
  image->memberBytes = total;
  image->files.push_back(std::move(member));
  return true;
}

bool DecodeSaveArchive(const uint8_t* bytes, size_t size, size_t limit, SaveImage* image, std::string* why) {
  *image = SaveImage{};
  const SaveFormat format = DetectSaveFormat(bytes, size);
  bool decoded = false;
  switch (format) {
    case SaveFormat::kMax: decoded = DecodeMaxSave(bytes, size, limit, image, why); break;
    case SaveFormat::kCbs: decoded = DecodeCbsSave(bytes, size, limit, image, why); break;
    case SaveFormat::kSharkPort: decoded = DecodeSharkPortSave(bytes, size, limit, image, why); break;
    case SaveFormat::kPsv: decoded = DecodePsvSave(bytes, size, limit, image, why); break;
    default: decoded = DecodePsuSave(bytes, size, limit, image, why); break;
  }
  // Set after the decoder has run, and on failure too, so the image names the format that was
  // tried.
  image->format = format;
  if (!decoded || format == SaveFormat::kPsu) return decoded;
  // The save as it will be imported meets the rules every archive meets.
  const std::vector<uint8_t> psu = EncodePsuSave(*image);
  SaveImage checked;
  return DecodePsuSave(psu.data(), psu.size(), limit, &checked, why);
}
