// A save folder taken out of an archive of any format: the folder's name, mode and
// times, and its files with their modes, times and bytes. Every archive reader fills
// one and every writer starts from one; a time stamp that is all zero is one the
// archive does not keep.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "main/browser/listing/file_entry.h"

enum class SaveFormat { kUnknown, kPsu, kMax, kCbs, kSharkPort, kPsv };

struct SaveMember {
  std::string name;
  uint16_t mode = 0x8417;
  DateTime8 created{};
  DateTime8 modified{};
  std::vector<uint8_t> bytes;
};

struct SaveImage {
  SaveFormat format = SaveFormat::kUnknown;
  std::string folderName;
  uint16_t folderMode = kSynthFolderAttr;
  DateTime8 created{};
  DateTime8 modified{};
  // The folder record's reserved and attribute words (kept by ".psu" only).
  uint16_t folderReserved1 = 0;
  uint32_t folderReserved2 = 0;
  uint32_t folderReserved3 = 0;
  std::string archiveTitle;  // the title the archive's own header gives ("" when none)
  std::vector<SaveMember> files;
  size_t memberBytes = 0;  // the files' bytes together
};

// The largest card the tools make (64 MiB): no archive unpacks to more than this.
constexpr size_t kLargestSaveBytes = size_t{64} << 20;

// The format the first bytes of a file show; a file that matches no magic is judged as
// a ".psu" (that format has none).
SaveFormat DetectSaveFormat(const uint8_t* bytes, size_t size);
// "psu", "max", "cbs", "sps/xps", "psv".
const char* SaveFormatName(SaveFormat format);

// The folder's mode, times and reserved words from its card record.
void SetFolderRecord(SaveImage* image, const EntryStat& record);

// Whether a stamp is all zero (not kept by the archive).
bool IsUnknownStamp(const DateTime8& stamp);

// Unpacks an archive of any format into image, checking it whole first: at most
// `limit` bytes of members. true, or false with the reason in why.
bool DecodeSaveArchive(const uint8_t* bytes, size_t size, size_t limit, SaveImage* image, std::string* why);
