/*
 * Recognises save archives by their first bytes and opens them all through one reader. A file
 * taken for a PSU, or not recognised, goes straight to OpenPsuArchive; other formats are loaded
 * whole, decoded to a SaveImage, encoded again as a PSU in memory and opened from there. Callers
 * thus get a PsuArchive whatever the source format was.
 */
#include "main/browser/saves/save_archive_open.h"

#include <cstdio>
#include <cstring>

#include "main/browser/device_io/device_io.h"
#include "main/browser/listing/file_list.h"
#include "main/browser/fileops/op_paths.h"
#include "main/browser/saves/save_decoders.h"
#include "main/config/settings.h"

namespace {

// The most an archive file may be: a 64 MiB card's worth of members and room for
// headers; larger files are refused without being read.
constexpr long long kLargestArchiveFile = static_cast<long long>(kLargestSaveBytes) * 2;
constexpr int kMagicBytes = 17;

bool ReadWholeFile(const char* path, std::vector<uint8_t>* bytes, std::string* why) {
  const DevHandle handle = DevOpen(path, FIO_O_RDONLY);
  if (handle < 0) return RefuseSave(why, std::string(path) + ": cannot open the archive");
  const int size = DevSeek(handle, 0, FIO_SEEK_END);
  // The size is checked before the buffer is allocated, and the position has to go back to 0
  // because finding the size left it at the end.
  bool read = size >= 0 && size <= kLargestArchiveFile && DevSeek(handle, 0, FIO_SEEK_SET) == 0;
  if (read) {
    bytes->resize(static_cast<size_t>(size));
    // An empty file counts as read, and the decoder gets to judge the zero bytes.
    read = size == 0 || DevRead(handle, bytes->data(), size) == size;
  }
  DevClose(handle);
  if (size > kLargestArchiveFile) return RefuseSave(why, "refused: the archive is larger than any save");
  return read || RefuseSave(why, std::string(path) + ": the archive cannot be read");
}

}  // namespace

SaveFormat SaveFormatOfFile(const char* path) {
  const DevHandle handle = DevOpen(path, FIO_O_RDONLY);
  if (handle < 0) return SaveFormat::kUnknown;
  uint8_t magic[kMagicBytes] = {};
  const int got = DevRead(handle, magic, kMagicBytes);
  DevClose(handle);
  if (got < 0) return SaveFormat::kUnknown;
  // Passes on the number of bytes really read, so a file shorter than the buffer is not judged by
  // its zero padding.
  return DetectSaveFormat(magic, static_cast<size_t>(got));
}

bool IsSaveArchiveFile(const char* path, const char* name) {
  // The extension alone decides here, without opening the file. PSU content under another
  // extension is not accepted below.
  if (HasExtension(name, "psu")) return true;
  char device[kPathSize];
  std::snprintf(device, sizeof device, "%s", path);
  HostSeparators(device);
  const SaveFormat format = SaveFormatOfFile(device);
  return format != SaveFormat::kUnknown && format != SaveFormat::kPsu;
}

bool LoadSaveArchive(const char* path, SaveImage* image, std::string* why) {
  std::vector<uint8_t> bytes;
  if (!ReadWholeFile(path, &bytes, why)) return false;
  return DecodeSaveArchive(bytes.data(), bytes.size(), kLargestSaveBytes, image, why);
}

int OpenSaveArchive(const char* path, PsuArchive* archive, std::vector<uint8_t>* converted, char* why,
                    size_t whySize) {
  const SaveFormat format = SaveFormatOfFile(path);
  // An unrecognised file is also tried as a PSU, so its refusal comes with that reader's reason.
  if (format == SaveFormat::kPsu || format == SaveFormat::kUnknown)
    return OpenPsuArchive(path, archive, why, whySize);
  SaveImage image;
  std::string reason;
  if (!LoadSaveArchive(path, &image, &reason)) {
    std::snprintf(why, whySize, "%s", reason.c_str());
    return -1;
  }
  *converted = EncodePsuSave(image);
  // The bytes stay in the caller's vector, so they outlive this call together with the handle.
  const DevHandle handle = DevOpenMemory(converted->data(), static_cast<int>(converted->size()));
  if (handle < 0) {
    std::snprintf(why, whySize, "the archive cannot be read");
    return -1;
  }
  return CheckOpenedPsuArchive(handle, archive, why, whySize);
}

