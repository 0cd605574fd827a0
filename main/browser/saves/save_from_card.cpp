/*
 * Builds a SaveImage from a save folder on a device and finds its display title. ReadSaveFolder
 * lists the folder, reads its files whole and adds them through AddSaveMember, which enforces the
 * size limit; the first problem refuses the whole save with a reason. SaveImageTitle then works on
 * the image alone.
 */
#include "main/browser/saves/save_from_card.h"

#include <cstdio>

#include "main/browser/device_io/device_io.h"
#include "main/browser/listing/entry_listing.h"
#include "main/browser/listing/game_title.h"
#include "main/browser/saves/save_decoders.h"
#include "main/browser/saves/save_title.h"
#include "main/config/settings.h"
#include "main/display/title_text.h"

bool ReadSaveFolder(const char* parent, const FileEntry& folder, SaveImage* image, std::string* why) {
  *image = SaveImage{};
  image->folderName = folder.name;
  SetFolderRecord(image, folder.stats);
  char inside[kPathSize];
  // Nothing is put between the two, so parent must already end in its separator.
  std::snprintf(inside, sizeof inside, "%s%s/", parent, folder.name);
  std::vector<FileEntry> entries;
  if (ListEntriesOf(inside, &entries) < 0) return RefuseSave(why, std::string(inside) + ": cannot read the folder");
  for (const FileEntry& entry : entries) {
    if (IsFolder(entry)) return RefuseSave(why, std::string(inside) + entry.name + ": a save holds no folders");
    char path[kPathSize];
    std::snprintf(path, sizeof path, "%s%s", inside, entry.name);
    SaveMember file;
    file.name = entry.name;
    file.mode = entry.stats.AttrFile;
    file.created = entry.stats._Create;
    file.modified = entry.stats._Modify;
    const DevHandle handle = DevOpen(path, FIO_O_RDONLY);
    if (handle < 0) return RefuseSave(why, std::string(path) + ": cannot open the file");
    const int size = static_cast<int>(entry.stats.FileSizeByte);
    file.bytes.resize(static_cast<size_t>(size));
    // An empty file needs no read and counts as complete.
    const int got = size == 0 ? 0 : DevRead(handle, file.bytes.data(), size);
    // Closed before the result is judged, so a failed read does not leak the handle.
    DevClose(handle);
    if (got != size)
      return RefuseSave(why, std::string(path) + ": the file cannot be read whole (the card is damaged; check says where)");
    if (!AddSaveMember(image, std::move(file), kLargestSaveBytes, why)) return false;
  }
  return true;
}

std::string SaveImageTitle(const SaveImage& image) {
  char title[kTitleBytes + 1];
  // No title and an empty one both give "".
  if (TitleOfSaveImage(image, title) < 0 || title[0] == '\0') return "";
  char converted[kTitleBytes + 1];
  TitleToAscii(converted, title);
  return converted;
}
