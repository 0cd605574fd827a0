/*
 * Reads one folder through the service its device needs and turns each directory record into a
 * FileEntry. ListEntriesOf empties the caller's vector and picks a reader by device kind; the
 * readers append entries in device order, without sorting or filtering beyond the two dot names.
 * FindEntryOf runs a complete listing and searches it by name.
 */
#include "main/browser/listing/entry_listing.h"

#include <cstdio>
#include <algorithm>
#include <cstring>

#include "main/browser/fileops/op_paths.h"
#include "main/browser/saves/psu_format.h"
#include "main/config/settings.h"
#include "main/platform/fileio.h"
#include "main/platform/filexio.h"
#include "main/platform/libmc.h"

namespace {

constexpr int kCardListRoom = 2046;

bool IsDotName(const char* name) { return std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0; }

// Starts from a zeroed entry, so fields a reader does not set stay 0. The record's copy of the
// name takes at most 32 bytes and has no NUL when the name is that long.
FileEntry EntryNamed(const char* name) {
  FileEntry entry{};
  std::snprintf(entry.name, sizeof entry.name, "%s", name);
  std::memcpy(entry.stats.EntryName, entry.name, std::min<size_t>(std::strlen(entry.name), 32));
  return entry;
}

int ListMemoryCardFolder(const char* folder, std::vector<FileEntry>* entries) {
  char pattern[kPathSize];
  PathAfterDevice(folder, pattern);
  std::strncat(pattern, "*", sizeof pattern - std::strlen(pattern) - 1);
  std::vector<sceMcTblGetDir> table(kCardListRoom);
  const int result = CardRequestResult(mcGetDir(CardPortOf(folder), 0, pattern, 0, kCardListRoom, table.data()));
  if (result < 0) return result;
  for (int i = 0; i < result; ++i) {
    // The card's name field may use all 32 bytes without a NUL, so the 33rd byte supplies it.
    char name[33] = {};
    std::memcpy(name, table[i].EntryName, 32);
    if (IsDotName(name)) continue;
    FileEntry entry = EntryNamed(name);
    // Replaces the whole record, including the name EntryNamed put there, with the card's own.
    entry.stats = table[i];
    entries->push_back(entry);
  }
  return 0;
}

int ListExtendedFolder(const char* folder, bool cardImage, std::vector<FileEntry>* entries) {
  char path[kPathSize];
  std::snprintf(path, sizeof path, "%s", folder);
  const size_t length = std::strlen(path);
  // Drops the closing "/" except right after the colon: "pfs0:/GAME/" opens as "pfs0:/GAME", but
  // "pfs0:/" stays as it is.
  if (length > 0 && path[length - 1] == '/' && path[length - 2] != ':') path[length - 1] = '\0';
  const int fd = fileXioDopen(path);
  if (fd < 0) return fd;
  iox_dirent_t dirent;
  while (fileXioDread(fd, &dirent) > 0) {
    if (IsDotName(dirent.name)) continue;
    FileEntry entry = EntryNamed(dirent.name);
    const bool isFolder = cardImage ? (dirent.stat.mode & kAttrFolder) != 0
                                    : (dirent.stat.mode & FIO_S_IFMT) == FIO_S_IFDIR;
    // A card image delivers the card's attribute word in mode, so its low 16 bits are kept; a
    // partition's mode only decides between the two synthesised words.
    entry.stats.AttrFile = cardImage ? static_cast<uint16_t>(dirent.stat.mode)
                                     : (isFolder ? kSynthFolderAttr : kSynthFileAttr);
    if (cardImage) entry.stats.Reserve2 = dirent.stat.attr;
    entry.stats.FileSizeByte = dirent.stat.size;
    entry.stats._Create = GetDateTime8(dirent.stat.ctime);
    entry.stats._Modify = GetDateTime8(dirent.stat.mtime);
    entries->push_back(entry);
  }
  fileXioDclose(fd);
  return 0;
}

// Serves the devices without a case of their own in ListEntriesOf. It tests the mode with the
// FIO_SO_ masks that belong to io_dirent_t, not the FIO_S_ ones used above.
int ListFioFolder(const char* folder, std::vector<FileEntry>* entries) {
  char path[kPathSize];
  std::snprintf(path, sizeof path, "%s", folder);
  HostSeparators(path);
  const int fd = fioDopen(path);
  if (fd < 0) return fd;
  io_dirent_t dirent;
  while (fioDread(fd, &dirent) > 0) {
    if (IsDotName(dirent.name)) continue;
    FileEntry entry = EntryNamed(dirent.name);
    const bool isFolder = (dirent.stat.mode & FIO_SO_IFMT) == FIO_SO_IFDIR;
    entry.stats.AttrFile = isFolder ? kSynthFolderAttr : kSynthFileAttr;
    entry.stats.FileSizeByte = dirent.stat.size;
    entry.stats._Create = GetDateTime8(dirent.stat.ctime);
    entry.stats._Modify = GetDateTime8(dirent.stat.mtime);
    entries->push_back(entry);
  }
  fioDclose(fd);
  return 0;
}

}  // namespace

int ListEntriesOf(const char* folder, std::vector<FileEntry>* entries) {
  entries->clear();
  switch (DeviceOfPath(folder)) {
    case OpDevice::MemoryCard: return ListMemoryCardFolder(folder, entries);
    case OpDevice::CardImage: return ListExtendedFolder(folder, true, entries);
    case OpDevice::Partition: return ListExtendedFolder(folder, false, entries);
    default: return ListFioFolder(folder, entries);
  }
}

// The match is exact, including letter case. An unreadable folder and a missing name both give
// false, and entry is then left untouched.
bool FindEntryOf(const char* folder, const char* name, FileEntry* entry) {
  std::vector<FileEntry> entries;
  if (ListEntriesOf(folder, &entries) < 0) return false;
  for (const FileEntry& candidate : entries) {
    if (std::strcmp(candidate.name, name) != 0) continue;
    *entry = candidate;
    return true;
  }
  return false;
}
