/*
 * Loads a text file whole and saves one by building the new copy next to the original and then
 * swapping names. Saving relies on three helpers: one derives the neighbouring names, one writes
 * and reports any shortfall, and one tests whether there is an original to move aside. The order
 * of the renames carries the safety: nothing touches the original until the new copy has been
 * written and closed without error.
 */
#include "main/editor/text_file.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "main/browser/device_io.h"
#include "main/config/settings.h"
#include "main/platform/filexio.h"

namespace {

constexpr int kCreateFlags = FIO_O_WRONLY | FIO_O_CREAT | FIO_O_TRUNC;  // 0x0602
constexpr int kWriteChunk = 65536;

// path's folder (up to and with its last '/' or ':') followed by name.
void Beside(const char* path, const char* name, char* out) {
  // With "mass:/A/DOC.TXT" the last '/' is at index 7, so 8 characters are kept. "mass:F.TXT" has
  // no '/', so the ':' ends the folder and 5 are kept.
  const char* slash = std::strrchr(path, '/');
  if (slash == nullptr) slash = std::strchr(path, ':');
  const int folder = slash == nullptr ? 0 : static_cast<int>(slash - path) + 1;
  std::snprintf(out, kPathSize, "%.*s%s", folder, path, name);
}

int WriteWhole(const char* path, const std::string& text) {
  const DevHandle handle = DevOpen(path, kCreateFlags);
  if (handle < 0) return -1;
  int result = 0;
  // 200000 bytes go out as three chunks of 65536 and one of 3392. An empty text skips the loop and
  // leaves an empty file.
  for (size_t done = 0; done < text.size() && result == 0;) {
    const int chunk = static_cast<int>(std::min<size_t>(kWriteChunk, text.size() - done));
    const int written = DevWrite(handle, text.data() + done, chunk);
    // A short write, as on a full device, counts as failure just like an error code.
    if (written != chunk) result = -1;
    done += static_cast<size_t>(chunk);
  }
  if (DevClose(handle) < 0) result = -1;
  return result;
}

bool Exists(const char* path) {
  const DevHandle handle = DevOpen(path, FIO_O_RDONLY);
  if (handle < 0) return false;
  DevClose(handle);
  return true;
}

}  // namespace

int ReadTextFile(const char* preparedPath, std::string* text) {
  text->clear();
  const DevHandle handle = DevOpen(preparedPath, FIO_O_RDONLY);
  if (handle < 0) return -1;
  // The end position is the size. A failed seek is negative and so ends in -2, before the size
  // reaches resize.
  const int size = DevSeek(handle, 0, FIO_SEEK_END);
  DevSeek(handle, 0, FIO_SEEK_SET);
  int result = 0;
  if (size <= 0 || size > kMaxTextFileSize) {
    result = -2;
  } else {
    text->resize(static_cast<size_t>(size));
    if (DevRead(handle, text->data(), size) != size) result = -1;
  }
  DevClose(handle);
  if (result < 0) text->clear();
  return result;
}

int SaveTextFile(const char* preparedPath, const std::string& text) {
  char fresh[kPathSize], aside[kPathSize];
  Beside(preparedPath, "_kestrel_edit.new", fresh);
  Beside(preparedPath, "_kestrel_edit.old", aside);
  if (WriteWhole(fresh, text) < 0) {
    DevRemove(fresh);
    return -1;
  }
  const bool hadOriginal = Exists(preparedPath);
  if (hadOriginal) DevRemove(aside);  // left by a save that was cut short
  if (hadOriginal && fileXioRename(preparedPath, aside) < 0) {
    // The device cannot rename: the only way left is writing over the original.
    DevRemove(fresh);
    return WriteWhole(preparedPath, text);
  }
  if (fileXioRename(fresh, preparedPath) < 0) {
    // The original already has its aside name here, so it must get its own name back before the
    // failure is reported.
    if (hadOriginal) fileXioRename(aside, preparedPath);
    DevRemove(fresh);
    return -1;
  }
  if (hadOriginal) DevRemove(aside);
  return 0;
}
