/*
 * Builds a save archive as a series of writes that the caller drives. CreatePsuArchive writes the
 * leading headers with a provisional count, WritePsuFileHeader adds one header per file, and the
 * caller writes the file's bytes itself before WritePsuFill pads them. FinishPsuArchive then
 * returns to offset 0 to store the real count. That count is kept in job.memberCount between the
 * calls, so a job can serve one open archive at a time.
 */
#include "main/browser/saves/psu_export.h"

#include <cstdio>
#include <cstring>

#include "main/browser/fileops/op_paths.h"
#include "main/browser/saves/psu_format.h"
#include "main/browser/listing/game_title.h"
#include "main/config/settings.h"
#include "main/display/title_text.h"

namespace {

int WriteHeader(DevHandle archive, const PsuHeader& header) {
  uint8_t bytes[kPsuHeaderSize];
  EncodePsuHeader(header, bytes);
  return DevWrite(archive, bytes, kPsuHeaderSize) == kPsuHeaderSize ? 0 : -1;
}

void ReplaceForbidden(char* name) {
  for (char* at = name; *at != '\0'; ++at)
    if (std::strchr("\"\\/:*?<>|", *at) != nullptr) *at = '_';
}

}  // namespace

void PsuArchivePath(const PasteJob& job, const char* destination, const char* sourceFolder,
                    const FileEntry& entry, char* out) {
  const Settings& settings = CurrentSettings();
  char name[kPathSize];
  std::snprintf(name, sizeof name, "%s", entry.name);
  if (job.showMode == 2 || settings.PSU_HugeNames) {
    char title[sizeof entry.title];
    ReadGameTitle(sourceFolder, entry, title);
    char converted[sizeof entry.title];
    TitleToAscii(converted, title);
    if (settings.PSU_HugeNames) {
      // An empty title leaves the plain folder name, with no trailing underscore; SAVE01 with the
      // title ABC becomes SAVE01_ABC.
      if (converted[0] != '\0')
        std::snprintf(name, sizeof name, "%s_%s", entry.name, converted);
    } else {
      std::snprintf(name, sizeof name, "%s", converted);
    }
  }
  // Reached with an empty name when the title alone was to be the name and converted to nothing.
  if (name[0] == '\0') std::snprintf(name, sizeof name, "%s", entry.name);
  // Must run before the destination is put in front, whose own ":" and "/" have to survive.
  ReplaceForbidden(name);
  if (settings.PSU_DateNames) {
    const DateTime8& m = entry.stats._Modify;
    const size_t used = std::strlen(name);
    std::snprintf(name + used, sizeof name - used, "_%04d-%02d-%02d_%02d-%02d-%02d", m.Year, m.Month, m.Day,
                  m.Hour, m.Min, m.Sec);
  }
  std::snprintf(out, kPathSize, "%s%s", destination, name);
  // The 4 is the length of ".psu", which goes on only after the fitting.
  FitNameToDevice(out, 4);
  std::strncat(out, ".psu", kPathSize - std::strlen(out) - 1);
  HostSeparators(out);
}

DevHandle CreatePsuArchive(PasteJob& job, const char* path, const EntryStat& folder) {
  DevRemove(path);
  const DevHandle archive = DevOpen(path, FIO_O_WRONLY | FIO_O_CREAT | FIO_O_TRUNC);
  if (archive < 0) {
    NoteFailure(job, "%s: cannot create the archive", path);
    return -1;
  }
  job.memberCount = 2;
  if (WriteHeader(archive, PsuFolderHeader(folder, 2)) < 0 || WriteHeader(archive, PsuDotHeader(folder, ".")) < 0 ||
      WriteHeader(archive, PsuDotHeader(folder, "..")) < 0) {
    NoteFailure(job, "%s: writing the archive failed", path);
    DevClose(archive);
    return -1;
  }
  return archive;
}

int WritePsuFileHeader(PasteJob& job, DevHandle archive, const EntryStat& file, uint32_t size) {
  PsuHeader header = PsuFileHeader(file);
  header.size = size;
  if (WriteHeader(archive, header) < 0) return -1;
  ++job.memberCount;
  return 0;
}

int WritePsuFill(DevHandle archive, uint32_t size) {
  const uint32_t fill = PsuFillBytes(size);
  if (fill == 0) return 0;
  uint8_t bytes[kPsuBlockSize];
  std::memset(bytes, kPsuFillByte, sizeof bytes);
  return DevWrite(archive, bytes, static_cast<int>(fill)) == static_cast<int>(fill) ? 0 : -1;
}

int FinishPsuArchive(PasteJob& job, DevHandle archive, const EntryStat& folder) {
  int result = DevSeek(archive, 0, FIO_SEEK_SET) == 0 ? 0 : -1;
  // Overwrites the first 512 bytes in place; a save of three files stores 3 + 2 = 5 here.
  if (result == 0) result = WriteHeader(archive, PsuFolderHeader(folder, job.memberCount));
  DevSeek(archive, 0, FIO_SEEK_END);
  if (DevClose(archive) < 0) result = -1;
  return result;
}
