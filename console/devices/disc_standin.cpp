#include "console/devices/disc_standin.h"

#include <strings.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "console/clock.h"
#include "console/iop/iop_lock.h"
#include "iop/platform/cdvdman.h"
#include "iop/platform/iomanx.h"
#include "iop/platform/loadcore.h"
#include "main/platform/libcdvd.h"

#ifdef KESTREL_HAVE_ISO9660
#include <cdio/iso9660.h>
#endif

namespace {

constexpr uint32_t kSector = 2048;
// Above this many sectors a disc cannot be a CD (an 80-minute CD holds 360,000).
constexpr uint64_t kLargestCdSectors = 360000;

struct Entry {
  std::string name;  // as the disc lists it, without the ";1" version
  uint32_t lsn = 0;
  uint32_t size = 0;
  bool folder = false;
};

struct Drive {
#ifdef KESTREL_HAVE_ISO9660
  iso9660_t* iso = nullptr;
#endif
  uint64_t sectors = 0;
  int type = SCECdINoD;
  unsigned long generation = 1;  // changes with every swap, so open files notice
  // A swap in progress: the tray is open until trayClosesAt (no disc), then the drive
  // reads the new disc until readyAt ("detecting"), then it reports the disc's type.
  bool swapping = false;
  std::string nextImage, nextType;
  uint64_t trayClosesAt = 0, readyAt = 0;
};
Drive drive;

// How long a swap keeps the tray open and how long the drive then takes to recognise the
// new disc: long enough for a screen that polls the drive every pass to see both.
constexpr uint64_t kTrayOpenMillis = 300;
constexpr uint64_t kDetectMillis = 500;

void AdvanceSwap();

bool DiscPresent() {
#ifdef KESTREL_HAVE_ISO9660
  return drive.iso != nullptr;
#else
  return false;
#endif
}

std::string WithoutVersion(std::string name) {
  const size_t semicolon = name.find(';');
  if (semicolon != std::string::npos) name.resize(semicolon);
  if (!name.empty() && name.back() == '.') name.pop_back();  // "NAME." of a file without extension
  return name;
}

// libiso9660 reads a whole folder into one buffer of the size the folder's record gives,
// and does so for every folder on the way to it: a damaged record could ask for
// gigabytes. Folders larger than this (some 300,000 entries) are taken as damaged.
constexpr uint32_t kLargestFolderBytes = 16u << 20;
// A folder record's fixed part; the name's length is its last byte.
constexpr size_t kRecordFixedBytes = 33;

#ifdef KESTREL_HAVE_ISO9660
// Whether every record in a folder's sectors is whole: long enough for its fixed part and
// its name, and inside its sector (a zero length pads the rest of a sector). libiso9660
// copies names by the length they claim.
bool FolderRecordsWhole(const std::vector<unsigned char>& bytes) {
  size_t offset = 0;
  while (offset < bytes.size()) {
    const size_t length = bytes[offset];
    if (length == 0) {
      offset = (offset / kSector + 1) * kSector;
      continue;
    }
    if (length < kRecordFixedBytes || offset % kSector + length > kSector ||
        length < kRecordFixedBytes + bytes[offset + kRecordFixedBytes - 1])
      return false;
    offset += length;
  }
  return true;
}
#endif

// Whether the folder (as the disc spells it, ending in '/') and every folder on the way
// to it, from the root, are sound for libiso9660 to read: inside the disc, within
// kLargestFolderBytes and made of whole records. Each level is checked before the next
// one is looked up, since looking a folder up reads its parent.
bool FolderSound(const std::string& folder) {
#ifdef KESTREL_HAVE_ISO9660
  if (drive.iso == nullptr) return false;
  for (size_t end = folder.find('/'); end != std::string::npos; end = folder.find('/', end + 1)) {
    iso9660_stat_t* stat = iso9660_ifs_stat(drive.iso, folder.substr(0, end + 1).c_str());
    if (stat == nullptr) return false;
    const uint32_t lsn = static_cast<uint32_t>(stat->lsn);
    const uint32_t sectors = stat->size <= kLargestFolderBytes ? (stat->size + kSector - 1) / kSector : 0;
    const bool sized = stat->size <= kLargestFolderBytes && static_cast<uint64_t>(lsn) + sectors <= drive.sectors;
    iso9660_stat_free(stat);
    if (!sized) return false;
    std::vector<unsigned char> bytes(static_cast<size_t>(sectors) * kSector);
    if (sectors > 0 && iso9660_iso_seek_read(drive.iso, bytes.data(), static_cast<lsn_t>(lsn), sectors) !=
                           static_cast<long>(bytes.size()))
      return false;
    if (!FolderRecordsWhole(bytes)) return false;
  }
  return true;
#else
  (void)folder;
  return false;
#endif
}

// The entries of a folder of the disc (its path as the disc spells it, ending in '/');
// none when it is not sound.
std::vector<Entry> ListFolder(const std::string& folder) {
  std::vector<Entry> entries;
#ifdef KESTREL_HAVE_ISO9660
  if (drive.iso == nullptr || !FolderSound(folder)) return entries;
  CdioList_t* list = iso9660_ifs_readdir(drive.iso, folder.c_str());
  if (list == nullptr) return entries;
  for (CdioListNode_t* node = _cdio_list_begin(list); node != nullptr;
       node = _cdio_list_node_next(node)) {
    const auto* stat = static_cast<const iso9660_stat_t*>(_cdio_list_node_data(node));
    const std::string name = WithoutVersion(stat->filename);
    if (name.empty() || name == "." || name == ".." || stat->filename[0] == '\0' ||
        stat->filename[0] == '\1')
      continue;
    entries.push_back({name, static_cast<uint32_t>(stat->lsn), stat->size, stat->type == 2});
  }
  iso9660_filelist_free(list);
#else
  (void)folder;
#endif
  return entries;
}

// Finds a path of any of the disc paths' forms ("\SYSTEM.CNF;1", "/VIDEO_TS", "dir/x"),
// comparing names without letter case and version. *spelled receives the path as the
// disc spells it (folders end in '/').
bool FindEntry(const std::string& path, Entry* found, std::string* spelled = nullptr) {
  std::string rest = path;
  for (char& c : rest)
    if (c == '\\') c = '/';
  std::string current = "/";
  Entry entry{"", 0, 0, true};
  size_t start = 0;
  while (start < rest.size()) {
    size_t end = rest.find('/', start);
    if (end == std::string::npos) end = rest.size();
    const std::string wanted = WithoutVersion(rest.substr(start, end - start));
    start = end + 1;
    if (wanted.empty() || wanted == ".") continue;
    if (!entry.folder || wanted == "..") return false;
    bool matched = false;
    for (const Entry& candidate : ListFolder(current)) {
      if (strcasecmp(candidate.name.c_str(), wanted.c_str()) == 0) {
        entry = candidate;
        matched = true;
        break;
      }
    }
    if (!matched) return false;
    if (entry.folder) {
      // readdir wants the disc's own spelling, which may carry the version.
      current += entry.name + "/";
    }
  }
  if (!DiscPresent()) return false;
  *found = entry;
  if (spelled != nullptr) *spelled = current;
  return true;
}

std::string ReadWholeEntry(const Entry& entry, size_t limit) {
  std::string text;
  const uint32_t size = entry.size < limit ? entry.size : static_cast<uint32_t>(limit);
  std::vector<unsigned char> sectors((size + kSector - 1) / kSector * kSector);
  if (!sectors.empty() &&
      DiscReadSectors(entry.lsn, static_cast<uint32_t>(sectors.size() / kSector), sectors.data()) == 0)
    text.assign(reinterpret_cast<const char*>(sectors.data()), size);
  return text;
}

// Whether a SYSTEM.CNF text names the key (BOOT or BOOT2) at the start of a line.
bool NamesKey(const std::string& text, const char* key) {
  size_t lineStart = 0;
  const size_t keyLength = std::strlen(key);
  while (lineStart < text.size()) {
    size_t at = lineStart;
    while (at < text.size() && (text[at] == ' ' || text[at] == '\t')) ++at;
    if (text.compare(at, keyLength, key) == 0) {
      size_t after = at + keyLength;
      while (after < text.size() && (text[after] == ' ' || text[after] == '\t')) ++after;
      if (after < text.size() && text[after] == '=') return true;
    }
    const size_t next = text.find_first_of("\r\n", lineStart);
    if (next == std::string::npos) break;
    lineStart = next + 1;
  }
  return false;
}

int DerivedType() {
  if (!DiscPresent()) return SCECdINoD;
  Entry entry;
  if (FindEntry("SYSTEM.CNF", &entry) && !entry.folder) {
    const std::string text = ReadWholeEntry(entry, 64 * 1024);
    if (NamesKey(text, "BOOT2")) return drive.sectors > kLargestCdSectors ? SCECdPS2DVD : SCECdPS2CD;
    if (NamesKey(text, "BOOT")) return SCECdPSCD;
  }
  if (FindEntry("VIDEO_TS", &entry) && entry.folder) return SCECdDVDV;
  return SCECdINoD;
}

// Open files and folders of the disc.
struct OpenFile {
  Entry entry;
  uint32_t position = 0;
  unsigned long generation = 0;
  std::vector<Entry> listing;
  size_t next = 0;
};

OpenFile* Of(iop_file_t* file) { return static_cast<OpenFile*>(file->privdata); }

void FillStat(const Entry& entry, iox_stat_t* stat) {
  std::memset(stat, 0, sizeof *stat);
  stat->mode = entry.folder ? (FIO_S_IFDIR | 0555) : (FIO_S_IFREG | 0444);
  stat->size = entry.folder ? 0 : entry.size;
}

int DiscInit(iop_device_t*) { return 0; }

int DiscOpen(iop_file_t* file, const char* name, int flags, int) {
  if ((flags & (FIO_O_WRONLY | FIO_O_CREAT | FIO_O_TRUNC)) != 0) return -IO_EROFS;
  AdvanceSwap();
  if (drive.swapping || !DiscPresent()) return -IO_ENODEV;
  Entry entry;
  if (!FindEntry(name == nullptr ? "" : name, &entry)) return -IO_ENOENT;
  if (entry.folder) return -IO_EISDIR;
  file->privdata = new OpenFile{entry, 0, drive.generation, {}, 0};
  return 0;
}

int DiscClose(iop_file_t* file) {
  delete Of(file);
  file->privdata = nullptr;
  return 0;
}

int DiscRead(iop_file_t* file, void* buffer, int size) {
  OpenFile* open = Of(file);
  if (open->generation != drive.generation) return -IO_EIO;  // the disc was taken out
  if (size <= 0 || open->position >= open->entry.size) return 0;
  uint32_t wanted = static_cast<uint32_t>(size);
  if (wanted > open->entry.size - open->position) wanted = open->entry.size - open->position;
  auto* out = static_cast<unsigned char*>(buffer);
  std::vector<unsigned char> chunk(32 * kSector);
  uint32_t done = 0;
  while (done < wanted) {
    const uint32_t offset = open->position + done;
    const uint32_t first = offset / kSector;
    const uint32_t within = offset % kSector;
    uint32_t count = (within + (wanted - done) + kSector - 1) / kSector;
    if (count > 32) count = 32;
    if (DiscReadSectors(open->entry.lsn + first, count, chunk.data()) != 0) return -IO_EIO;
    uint32_t take = count * kSector - within;
    if (take > wanted - done) take = wanted - done;
    std::memcpy(out + done, chunk.data() + within, take);
    done += take;
  }
  open->position += done;
  return static_cast<int>(done);
}

int DiscLseek(iop_file_t* file, int offset, int whence) {
  OpenFile* open = Of(file);
  int64_t base = whence == FIO_SEEK_SET   ? 0
                 : whence == FIO_SEEK_CUR ? open->position
                 : whence == FIO_SEEK_END ? open->entry.size
                                          : -1;
  if (base < 0) return -IO_EINVAL;
  const int64_t target = base + offset;
  if (target < 0 || target > open->entry.size) return -IO_EINVAL;
  open->position = static_cast<uint32_t>(target);
  return static_cast<int>(target);
}

int DiscDopen(iop_file_t* file, const char* name) {
  AdvanceSwap();
  if (drive.swapping || !DiscPresent()) return -IO_ENODEV;
  Entry entry;
  std::string spelled;
  if (!FindEntry(name == nullptr ? "" : name, &entry, &spelled)) return -IO_ENOENT;
  if (!entry.folder) return -IO_ENOTDIR;
  if (!FolderSound(spelled)) return -IO_EIO;  // a damaged folder
  file->privdata = new OpenFile{entry, 0, drive.generation, ListFolder(spelled), 0};
  return 0;
}

int DiscDread(iop_file_t* file, iox_dirent_t* dirent) {
  OpenFile* open = Of(file);
  if (open->generation != drive.generation) return -IO_EIO;
  if (open->next >= open->listing.size()) return 0;
  const Entry& entry = open->listing[open->next++];
  std::memset(dirent, 0, sizeof *dirent);
  FillStat(entry, &dirent->stat);
  std::snprintf(dirent->name, sizeof dirent->name, "%s", entry.name.c_str());
  return 1;
}

int DiscGetstat(iop_file_t*, const char* name, iox_stat_t* stat) {
  AdvanceSwap();
  if (drive.swapping || !DiscPresent()) return -IO_ENODEV;
  Entry entry;
  if (!FindEntry(name == nullptr ? "" : name, &entry)) return -IO_ENOENT;
  FillStat(entry, stat);
  return 0;
}

iop_device_ops_t discOperations = [] {
  iop_device_ops_t ops{};
  ops.init = DiscInit;
  ops.open = DiscOpen;
  ops.close = DiscClose;
  ops.read = DiscRead;
  ops.lseek = DiscLseek;
  ops.dopen = DiscDopen;
  ops.dclose = DiscClose;
  ops.dread = DiscDread;
  ops.getstat = DiscGetstat;
  return ops;
}();

iop_device_t cdromDevice = {"cdrom", IOP_DT_FS, 1, "the console's disc device", &discOperations};
iop_device_t cdfsDevice = {"cdfs", IOP_DT_FS | IOP_DT_FSEXT, 1, "CDVD file driver", &discOperations};

void CloseImage() {
#ifdef KESTREL_HAVE_ISO9660
  if (drive.iso != nullptr) iso9660_close(drive.iso);
  drive.iso = nullptr;
#endif
  drive.sectors = 0;
  drive.type = SCECdINoD;
  ++drive.generation;
}

}  // namespace

int ParseDiscType(const std::string& text) {
  static const struct {
    const char* name;
    int type;
  } names[] = {{"none", SCECdINoD},       {"detecting", SCECdDETCT}, {"unknown", SCECdUNKNOWN},
               {"ps1cd", SCECdPSCD},      {"ps1cdda", SCECdPSCDDA}, {"ps2cd", SCECdPS2CD},
               {"ps2cdda", SCECdPS2CDDA}, {"ps2dvd", SCECdPS2DVD},  {"audiocd", SCECdCDDA},
               {"dvdvideo", SCECdDVDV},   {"illegal", SCECdIllegalMedia}};
  for (const auto& n : names)
    if (strcasecmp(text.c_str(), n.name) == 0) return n.type;
  char* end = nullptr;
  const long number = std::strtol(text.c_str(), &end, 0);
  if (!text.empty() && end != nullptr && *end == '\0' && number >= 0 && number <= 255)
    return static_cast<int>(number);
  return -1;
}

namespace {

int InsertNow(const std::string& hostPath, const std::string& type) {
  CloseImage();
#ifdef KESTREL_HAVE_ISO9660
  if (!hostPath.empty()) drive.iso = iso9660_open(hostPath.c_str());
  if (drive.iso != nullptr) {
    iso9660_pvd_t pvd;
    if (iso9660_ifs_read_pvd(drive.iso, &pvd)) drive.sectors = static_cast<uint64_t>(iso9660_get_pvd_space_size(&pvd));
  }
#endif
  drive.type = DerivedType();
  if (type.empty() || strcasecmp(type.c_str(), "auto") == 0) return 0;
  const int chosen = ParseDiscType(type);
  if (chosen < 0) return -1;
  drive.type = chosen;
  return 0;
}

// Moves a swap on with the clock: the new disc goes in when the tray closes, and is
// recognised once the drive has read it.
void AdvanceSwap() {
  if (!drive.swapping) return;
  const uint64_t now = ConsoleMillis();
  if (now < drive.trayClosesAt) return;
  if (drive.iso == nullptr && !drive.nextImage.empty()) {
    InsertNow(drive.nextImage, drive.nextType);
    drive.nextImage.clear();
  }
  if (now >= drive.readyAt) drive.swapping = false;
}

}  // namespace

int DiscInsert(const std::string& hostPath, const std::string& type) {
  IopLockGuard iop;
  drive.swapping = false;
  return InsertNow(hostPath, type);
}

int DiscSwap(const std::string& hostPath, const std::string& type) {
  IopLockGuard iop;
  if (!type.empty() && strcasecmp(type.c_str(), "auto") != 0 && ParseDiscType(type) < 0) return -1;
  CloseImage();
  drive.swapping = true;
  drive.nextImage = hostPath;
  drive.nextType = type;
  const uint64_t now = ConsoleMillis();
  drive.trayClosesAt = now + kTrayOpenMillis;
  drive.readyAt = drive.trayClosesAt + kDetectMillis;
  if (hostPath.empty()) {  // a type without files goes in directly when the tray closes
    drive.nextImage.clear();
  }
  return 0;
}

void DiscEject() {
  IopLockGuard iop;
  drive.swapping = false;
  CloseImage();
}

int DiscCurrentType() {
  IopLockGuard iop;
  AdvanceSwap();
  if (!drive.swapping) return drive.type;
  return ConsoleMillis() < drive.trayClosesAt ? SCECdINoD : SCECdDETCT;
}

int DiscReadSectors(uint32_t lsn, uint32_t count, void* buffer) {
  IopLockGuard iop;
  AdvanceSwap();
  if (drive.swapping || !DiscPresent() || count == 0 || static_cast<uint64_t>(lsn) + count > drive.sectors) return -1;
#ifdef KESTREL_HAVE_ISO9660
  const long got = iso9660_iso_seek_read(drive.iso, buffer, static_cast<lsn_t>(lsn), count);
  return got == static_cast<long>(count) * static_cast<long>(kSector) ? 0 : -1;
#else
  (void)buffer;
  return -1;
#endif
}

void RegisterDiscDevice() { AddDrv(&cdromDevice); }

int CdvdFileDriverStart(int, char**) {
  return AddDrv(&cdfsDevice) == 0 ? MODULE_RESIDENT_END : MODULE_NO_RESIDENT_END;
}

// The disc library of the EE.
int sceCdInit(int) { return 1; }
int sceCdDiskReady(int) { return SCECdComplete; }
int sceCdGetDiskType() { return DiscCurrentType(); }
int CDVD_Init() { return 0; }
void CDVD_FlushCache() {}
int CDVD_Stop() { return 0; }

int CDVD_GetDir(const char* pathname, const char* extensions, int inc_dirs, TocEntry tocEntry[],
                unsigned int req_entries, char* new_pathname) {
  IopLockGuard iop;
  Entry folder;
  std::string spelled;
  if (!DiscPresent() || !FindEntry(pathname == nullptr ? "" : pathname, &folder, &spelled) || !folder.folder)
    return -1;
  if (new_pathname != nullptr) std::snprintf(new_pathname, 1024, "%s", spelled.c_str());
  unsigned int count = 0;
  for (const Entry& entry : ListFolder(spelled)) {
    if (count >= req_entries) break;
    if (entry.folder ? (inc_dirs & CDVD_GET_DIRS_ONLY) == 0 : (inc_dirs & CDVD_GET_FILES_ONLY) == 0) continue;
    if (!entry.folder && extensions != nullptr) {
      const size_t dot = entry.name.rfind('.');
      const std::string extension = dot == std::string::npos ? "" : entry.name.substr(dot + 1);
      bool wanted = false;
      std::string list = extensions;
      for (size_t start = 0; start <= list.size();) {
        size_t end = list.find(';', start);
        if (end == std::string::npos) end = list.size();
        if (strcasecmp(list.substr(start, end - start).c_str(), extension.c_str()) == 0) wanted = true;
        start = end + 1;
      }
      if (!wanted) continue;
    }
    TocEntry& record = tocEntry[count++];
    std::memset(&record, 0, sizeof record);
    record.fileLBA = entry.lsn;
    record.fileSize = entry.size;
    record.fileProperties = entry.folder ? 0x02 : 0x00;
    std::snprintf(record.filename, sizeof record.filename, "%s", entry.name.c_str());
  }
  return static_cast<int>(count);
}

// The disc driver of the IOP.
int sceCdReadDVDV(uint32_t lsn, uint32_t sectors, void* buffer, sceCdRMode*) {
  return DiscReadSectors(lsn, sectors, buffer) == 0 ? 1 : 0;
}

int sceCdSync(int) { return 0; }
