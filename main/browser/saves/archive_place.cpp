/*
 * Picks a temporary name for an archive being written, then swaps it for the final one. A caller
 * writes the whole archive to the path from ArchiveBuildPath and afterwards hands that path, with
 * the same archivePath, to PlaceBuiltArchive. Nothing is remembered between the two calls: the
 * paths carry all the state.
 */
#include "main/browser/saves/archive_place.h"

#include <cstdio>
#include <cstring>

#include "main/browser/device_io/device_io.h"
#include "main/browser/listing/file_entry.h"
#include "main/browser/fileops/op_paths.h"
#include "main/browser/fileops/rename_entry.h"
#include "main/config/settings.h"
#include "main/platform/filexio.h"

namespace {

// Card names hold 32 characters: there the build name is a short one of its own.
constexpr const char* kCardBuildName = "kestrel-export.tmp";
constexpr const char* kBuildSuffix = ".kestrel-part";

// The separator stays with the folder: "mc0:/SAVE/a.psu" splits into "mc0:/SAVE/" and "a.psu",
// "mass:a.psu" into "mass:" and "a.psu". Without a separator the folder is empty. name points into
// path, so path must outlive it.
void SplitPath(const char* path, char* folder, const char** name) {
  const char* slash = std::strrchr(path, '/');
  if (slash == nullptr) slash = std::strrchr(path, '\\');
  if (slash == nullptr) slash = std::strchr(path, ':');
  const size_t folderLength = slash == nullptr ? 0 : static_cast<size_t>(slash - path) + 1;
  std::snprintf(folder, kPathSize, "%.*s", static_cast<int>(folderLength), path);
  *name = path + folderLength;
}

}  // namespace

void ArchiveBuildPath(const char* archivePath, char* out) {
  const OpDevice device = DeviceOfPath(archivePath);
  if (device == OpDevice::MemoryCard || device == OpDevice::CardImage) {
    char folder[kPathSize];
    const char* name = nullptr;
    SplitPath(archivePath, folder, &name);
    std::snprintf(out, kPathSize, "%s%s", folder, kCardBuildName);
    return;
  }
  const int length = std::snprintf(out, kPathSize, "%s%s", archivePath, kBuildSuffix);
  if (length < 0 || length >= kPathSize) std::snprintf(out, kPathSize, "%s", archivePath);
}

int PlaceBuiltArchive(const char* built, const char* archivePath) {
  // Devices that replace on rename do it in one step.
  if (fileXioRename(built, archivePath) == 0) return 0;
  char folder[kPathSize];
  const char* builtName = nullptr;
  const char* finalName = nullptr;
  SplitPath(built, folder, &builtName);
  // Overwrites the folder from the first split: both paths must lie in one folder, as RenameEntry
  // gets only this one.
  SplitPath(archivePath, folder, &finalName);
  FileEntry entry{};
  std::snprintf(entry.name, sizeof entry.name, "%s", builtName);
  DevRemove(archivePath);
  return fileXioRename(built, archivePath) == 0 || RenameEntry(folder, entry, finalName) == 0 ? 0 : -1;
}
