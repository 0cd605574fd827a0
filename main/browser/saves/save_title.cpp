/*
 * Unpacks a packed save archive into memory and copies out the title from its icon.sys member.
 */
#include "main/browser/saves/save_title.h"

#include <string>

#include "main/browser/listing/file_list.h"
#include "main/browser/listing/game_title.h"
#include "main/browser/saves/save_archive_open.h"

bool HasPackedSaveExtension(const char* name) {
  for (const char* extension : {"max", "cbs", "sps", "xps", "psv"})
    if (HasExtension(name, extension)) return true;
  return false;
}

int TitleFromSaveArchive(const char* path, char* title) {
  // The title is emptied before loading, so a failed unpack also leaves an empty string.
  title[0] = '\0';
  SaveImage image;
  std::string why;
  if (!LoadSaveArchive(path, &image, &why)) return -1;
  return TitleOfSaveImage(image, title);
}

int TitleOfSaveImage(const SaveImage& image, char* title) {
  title[0] = '\0';
  for (const SaveMember& file : image.files) {
    if (file.name != "icon.sys") continue;
    // The cursor is given the member's own buffer, so image has to stay alive during the read.
    MemoryCursor cursor{file.bytes.data(), static_cast<int64_t>(file.bytes.size()), 0};
    return TitleFromIconSys(MemoryTitleSource(cursor), title);
  }
  return -1;
}
