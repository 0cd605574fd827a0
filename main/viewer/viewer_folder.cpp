/*
 * Folder paths here are plain strings ending in '/', with the empty string for the device list;
 * ChildFolder passes ".." to ParentFolder, so one routine does the cutting.
 */
#include "main/viewer/viewer_folder.h"

std::string ChildFolder(const std::string& folder, const std::string& name) {
  if (name == "..") {
    std::string left;
    return ParentFolder(folder, &left);
  }
  return folder + name + "/";
}

std::string ParentFolder(const std::string& folder, std::string* left) {
  std::string path = folder;
  if (!path.empty() && path.back() == '/') path.pop_back();
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) {  // "mass:" : the device list
    *left = path;
    return "";
  }
  *left = path.substr(slash + 1);
  return path.substr(0, slash + 1);
}

std::string TextListName(const std::string& name, bool folder) {
  if (name == "..") return name;
  // The limit counts the '~' but not a folder's added '/', so a cut folder name is 79 characters,
  // '~' and '/'.
  const size_t limit = folder ? 80 : 81;
  std::string shown = name.size() > limit ? name.substr(0, limit - 1) + "~" : name;
  if (folder) shown += "/";
  return shown;
}

std::string ThumbnailCaption(const std::string& name, bool cursorRow, int passes) {
  constexpr size_t kFits = 9, kWindow = 10;
  if (name.size() <= kFits) return name;
  if (!cursorRow) return name.substr(0, 7) + "...";
  const size_t positions = name.size() > kWindow ? name.size() - kWindow + 1 : 1;
  // The 13 characters of HOLIDAY01.JPG give 4 starts: pass 48 shows start 3, pass 64 is back at 0.
  const size_t start = static_cast<size_t>(passes / 16) % positions;
  return name.substr(start, kWindow);
}
