#include "main/editor/text_file.h"

#include <strings.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "main/browser/device_io/device_io.h"
#include "main/config/settings.h"
#include "main/platform/filexio.h"

namespace {

constexpr int kCreateFlags = FIO_O_WRONLY | FIO_O_CREAT | FIO_O_TRUNC;  // 0x0602
constexpr int kWriteChunk = 65536;
// Helper names tried beside the saved file: "_kestrel_edit.new", "_kestrel_edit1.new" ...
constexpr int kHelperAttempts = 100;

// path's folder (up to and with its last '/' or ':') followed by name; false when the
// result would not fit in a path.
bool Beside(const char* path, const char* name, char* out) {
  const char* slash = std::strrchr(path, '/');
  if (slash == nullptr) slash = std::strchr(path, ':');
  const int folder = slash == nullptr ? 0 : static_cast<int>(slash - path) + 1;
  const int length = std::snprintf(out, kPathSize, "%.*s%s", folder, path, name);
  return length >= 0 && length < kPathSize;
}

bool IsFolder(const char* path) {
  const DevHandle folder = DevOpenDir(path);
  if (folder < 0) return false;
  DevCloseDir(folder);
  return true;
}

bool IsFile(const char* path) {
  const DevHandle file = DevOpen(path, FIO_O_RDONLY);
  if (file < 0) return false;
  DevClose(file);
  return true;
}

// Something (a file or a folder) answers to this name.
bool Exists(const char* path) { return IsFile(path) || IsFolder(path); }

// A helper name beside path that fits, that the device keeps as it is (a memory card
// cuts long names), that is neither path nor avoid (names compared without case, as
// FAT and card folders do), and that nothing holds yet. False when there is none.
bool FreeHelperName(const char* path, const char* extension, const char* avoid, char* out) {
  for (int attempt = 0; attempt < kHelperAttempts; ++attempt) {
    char name[32];
    if (attempt == 0) std::snprintf(name, sizeof name, "_kestrel_edit.%s", extension);
    else std::snprintf(name, sizeof name, "_kestrel_edit%d.%s", attempt, extension);
    if (!Beside(path, name, out)) return false;  // longer names cannot fit either
    char fitted[kPathSize];
    std::snprintf(fitted, sizeof fitted, "%s", out);
    FitNameToDevice(fitted, 0);
    if (std::strcmp(fitted, out) != 0) return false;
    if (strcasecmp(out, path) == 0 || strcasecmp(out, avoid) == 0) continue;
    if (!Exists(out)) return true;
  }
  return false;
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

// The file under path holds exactly text (read back from the device).
bool Holds(const char* path, const std::string& text) {
  const DevHandle handle = DevOpen(path, FIO_O_RDONLY);
  if (handle < 0) return false;
  const int size = DevSeek(handle, 0, FIO_SEEK_END);
  DevSeek(handle, 0, FIO_SEEK_SET);
  bool same = size == static_cast<int>(text.size());
  std::string back(same ? text.size() : 0, '\0');
  for (size_t done = 0; same && done < back.size();) {
    const int chunk = static_cast<int>(std::min<size_t>(kWriteChunk, back.size() - done));
    same = DevRead(handle, back.data() + done, chunk) == chunk;
    done += static_cast<size_t>(chunk);
  }
  DevClose(handle);
  return same && back == text;
}

// Writes and reads back.
int WriteChecked(const char* path, const std::string& text) {
  if (WriteWhole(path, text) == 0 && Holds(path, text)) return 0;
  return -1;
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
  if (!IsFile(preparedPath)) {
    if (IsFolder(preparedPath)) return -1;
    // Nothing to keep: the new file is written under its own name.
    if (WriteChecked(preparedPath, text) == 0) return 0;
    DevRemove(preparedPath);
    return -1;
  }
  char fresh[kPathSize], aside[kPathSize];
  if (!FreeHelperName(preparedPath, "new", "", fresh)) return kSaveNeedsInPlace;
  if (WriteChecked(fresh, text) < 0) {
    // Most often the device is full: the original stays; writing over it is the user's
    // choice.
    DevRemove(fresh);
    return kSaveNeedsInPlace;
  }
  if (!FreeHelperName(preparedPath, "old", fresh, aside) || fileXioRename(preparedPath, aside) < 0) {
    DevRemove(fresh);
    return kSaveNeedsInPlace;
  }
  if (fileXioRename(fresh, preparedPath) < 0) {
    fileXioRename(aside, preparedPath);
    DevRemove(fresh);
    return -1;
  }
  if (!Holds(preparedPath, text)) {
    // The renamed copy does not read back: the original goes back under its name.
    if (DevRemove(preparedPath) >= 0) fileXioRename(aside, preparedPath);
    return -1;
  }
  DevRemove(aside);
  return 0;
}

int WriteTextFileInPlace(const char* preparedPath, const std::string& text) {
  if (!IsFile(preparedPath) && IsFolder(preparedPath)) return -1;
  return WriteChecked(preparedPath, text);
}
