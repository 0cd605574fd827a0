// `kestrel card IMAGE COMMAND [ARGS]`: managing a memory-card image on the PC. The
// image is served by the real card-image device ("vmc") through the console model: its
// folder becomes a host folder device, the image is mounted on vmc0:, and every command
// is made of the device's operations.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "console/frontend/subcommands.h"
#include "console/devices/host_folder_device.h"
#include "console/devices/card_journal.h"
#include "console/devices/folder_sync.h"
#include "console/devices/host_errors.h"
#include "console/iop/iop_model.h"
#include "console/tools/card_image_file.h"
#include "console/tools/card_memory_image.h"
#include "console/tools/card_names.h"
#include "console/tools/card_tool_messages.h"
#include "console/tools/card_saves.h"
#include "console/tools/card_sizes.h"
#include "console/tools/card_spare_check.h"
#include "console/tools/image_open_error.h"
#include "console/tools/shared_option.h"
#include "console/tools/save_archive_hint.h"
#include "console/tools/save_title_line.h"
#include "console/tools/stamp_text.h"
#include "console/tools/tool_text.h"
#include "iop/cardimg/cardimg.h"
#include "main/browser/fileops/copy_entry.h"
#include "main/browser/listing/entry_listing.h"
#include "main/browser/fileops/get_size.h"
#include "main/browser/fileops/paste_job.h"
#include "main/browser/listing/shown_name.h"
#include "main/browser/listing/game_title.h"
#include "main/config/settings.h"
#include "main/display/icon_maker.h"
#include "main/display/title_text.h"
#include "main/platform/filexio.h"

namespace {

constexpr const char* kImageDevice = "cardimage";
// The name a put over an existing file writes the new contents under first.
constexpr const char* kPutScratchName = "kestrel-put.tmp";
// Room on the card is taken in whole clusters, so PlannedBytes rounds file sizes and folder growth
// up to multiples of this.
constexpr long long kCardClusterBytes = 1024;

const char kHelp[] =
    "Usage: kestrel card IMAGE COMMAND [ARGS]\n"
    "\n"
    "Manages a PS2 memory-card image (8,650,752 bytes with spare areas, 8,388,608\n"
    "without) through the card-image device. Paths inside the card start at its root\n"
    "(\"/\" or nothing). A name holds at most 32 characters, all printable ASCII (the\n"
    "console's browser shows no others); other names are refused with the reason.\n"
    "\n"
    "Commands:\n"
    "  format [--no-ecc] [--force] [--size 8M|16M|32M|64M]\n"
    "                         build a new, empty file system; creates an image of\n"
    "                         the size (default 8M) when IMAGE is missing (with spare\n"
    "                         areas unless --no-ecc);\n"
    "                         a formatted card is only formatted again with --force\n"
    "  ls [PATH]              list a folder (default the root), one entry per line,\n"
    "                         tab-separated: d or f, mode word 0xNNNN, size in bytes,\n"
    "                         created, modified (YYYY-MM-DD HH:MM:SS), name;\n"
    "                         \".\" and \"..\" are left out. The card keeps Japan time;\n"
    "                         the times are shown in the host's time zone (TZ)\n"
    "  tree                   every file and folder, one full path per line\n"
    "                         (folders end in \"/\")\n"
    "  get [-r] [--force] PATH... [LOCAL]\n"
    "                         copy files out of the card: one to LOCAL (default: its\n"
    "                         name, here), or into LOCAL when it is a folder; several\n"
    "                         into the folder LOCAL; -r copies folders with their\n"
    "                         contents; an existing local file is replaced only with\n"
    "                         --force\n"
    "  put [-r] LOCAL... PATH copy local files into the card: one to PATH (into PATH\n"
    "                         when it is a folder), several into the folder PATH; -r\n"
    "                         copies local folders with their contents, making the\n"
    "                         folders on the card; nothing is written when the whole\n"
    "                         batch does not fit\n"
    "  mkdir [-p] PATH...     make folders (-p: with missing parents, and an existing\n"
    "                         folder is no error)\n"
    "  rm [-r] PATH...        delete files (-r: folders too, with their contents)\n"
    "  rmdir PATH             delete an empty folder\n"
    "  mv PATH NEWNAME        give an entry a new name in its folder\n"
    "  df                     free bytes, then the size in KiB or MiB: 8287232 (7.9 MiB)\n"
    "  dir                    every save folder: name, bytes (\"damaged\" when its\n"
    "                         folder cannot be read), game title (from its icon.sys,\n"
    "                         both lines, \"-\" without one), tab-separated; then the\n"
    "                         free bytes\n"
    "  export SAVE... [--all] [--format psu|max] [--long-names] [-o OUT | -d FOLDER]\n"
    "                         pack save folders into archives (.psu keeps every mode\n"
    "                         and time; .max keeps names and bytes only), named after\n"
    "                         the folder (--long-names: folder and game title), here\n"
    "                         or in FOLDER; -o OUT names the archive of one save, as\n"
    "                         does `export SAVE OUT`; an existing archive is replaced\n"
    "                         only by a complete new one\n"
    "  import FILE... [--as NAME]\n"
    "                         unpack save archives (.psu, .max, .cbs, .sps, .xps,\n"
    "                         .psv, known by their contents) into new save folders\n"
    "                         (named as in the archive, or NAME for one); each is\n"
    "                         checked whole first and nothing of it is written when\n"
    "                         it is damaged, the folder exists or the card lacks room\n"
    "  set|clear FLAG... PATH...\n"
    "                         set or clear mode bits of entries: --protected,\n"
    "                         --hidden, --psx, --pocketstation, -r, -w, -x, or\n"
    "                         --mode 0xNNNN for any others\n"
    "  mkicon FOLDER TITLE TEXT\n"
    "                         write icon.sys (TITLE, 1 to 33 letters, digits, blanks\n"
    "                         or ASCII signs but , ^ ~)\n"
    "                         and icon.icn (TEXT drawn on the icon, new lines break\n"
    "                         it) into FOLDER, a folder on the card (not a local one),\n"
    "                         replacing those two files\n"
    "  check                  verify the structure (superblock, FAT chains, cross-linked\n"
    "                         and lost clusters, folder entry counts) and, on an image\n"
    "                         with spare areas, every page's error-correction codes\n"
    "                         (saying which a single-bit correction would repair),\n"
    "                         without changing the image; one problem per line\n"
    "\n"
    "The image is locked while a command runs (shared by commands that only read,\n"
    "whole for the others); a command on an image another program uses (the\n"
    "console, another command) stops with a message. --shared lets a command that\n"
    "only reads look at it anyway; what it shows may then be changing.\n"
    "\n"
    "`kestrel card info FILE` (or `kestrel save FILE`) lists what a save archive holds:\n"
    "format, folder, title, and each file's mode, size, times and name.\n"
    "\n"
    "Exit status: 0 success (check: a clean card), 1 failure (the message says what\n"
    "went wrong; check: problems found), 2 wrong command or arguments.\n";

using card_tool::Fail;
using card_tool::Usage;

// A card path as the device's path: "vmc0:/" + the path without leading slashes.
std::string CardPath(const std::string& path) {
  // "/SAVE/x" and "SAVE/x" both become "vmc0:/SAVE/x", and "" and "/" both name the root. Slashes
  // at the end are kept.
  size_t start = 0;
  while (start < path.size() && path[start] == '/') ++start;
  return "vmc0:/" + path.substr(start);
}

// "/SAVE/" gives "SAVE". The root gives an empty name, because the trimming stops at one character
// and nothing follows that slash; GetAll and IsSaveName count on this.
std::string BaseName(const std::string& path) {
  std::string trimmed = path;
  while (trimmed.size() > 1 && trimmed.back() == '/') trimmed.pop_back();
  const size_t slash = trimmed.rfind('/');
  return slash == std::string::npos ? trimmed : trimmed.substr(slash + 1);
}

// Works on the mode word as the card device reports it, not on a host mode, so the host's S_ISDIR
// does not apply here.
bool IsFolder(const iox_stat_t& stat) { return (stat.mode & 0x20) != 0; }

void PrintEntry(const iox_stat_t& stat, const char* name) {
  std::printf("%c\t0x%04X\t%u\t%s\t%s\t%s\n", IsFolder(stat) ? 'd' : 'f', stat.mode & 0xFFFF,
              stat.size, ConsoleStampText(stat.ctime).c_str(), ConsoleStampText(stat.mtime).c_str(),
              ShownName(name).c_str());
}

// RunOnImage adds the host's own reason to the first of these texts; the others stand alone.
const char* MountMessage(int rc) {
  switch (rc) {
    case kVmcCannotOpenImage: return "cannot open the image";
    case kVmcShortSuperblock: return "the image is shorter than a superblock";
    case kVmcNotPs2Card: return "not a PS2 memory card (its card type is not 2)";
    case kVmcBadImageSize:
      return "the image's size fits no card layout (8 MiB cards are 8,388,608 bytes, or "
             "8,650,752 with spare areas)";
    default: return "cannot mount the image";
  }
}

// Entries of a card folder, without "." and "..".
struct Listed {
  std::string name;
  iox_stat_t stat;
};
// Appends to `entries` without clearing it. A folder that cannot be opened gives the negative open
// result; one that turns unreadable midway leaves the entries read so far in the list, so look at
// the result before using them.
int ListFolder(const std::string& path, std::vector<Listed>* entries) {
  const int fd = fileXioDopen(path.c_str());
  if (fd < 0) return fd;
  iox_dirent_t entry;
  int rc;
  while ((rc = fileXioDread(fd, &entry)) > 0) {
    // The test for a folder comes first so that just the two folder links are dropped.
    if (IsFolder(entry.stat) && (!std::strcmp(entry.name, ".") || !std::strcmp(entry.name, "..")))
      continue;
    entries->push_back({entry.name, entry.stat});
  }
  fileXioDclose(fd);
  // A folder whose entries cannot be read (a damaged FAT) is an error, not a shorter folder.
  return rc == kVmcUnreadableFolder ? rc : 0;
}

// Tries PATH as a folder first, since that is the usual case. When the listing fails, the stat
// tells why: no entry at all, a folder that cannot be read, or a plain file, which is printed as a
// single line.
int Ls(const std::string& path) {
  std::vector<Listed> entries;
  if (ListFolder(CardPath(path), &entries) == 0) {
    for (const Listed& e : entries) PrintEntry(e.stat, e.name.c_str());
    return 0;
  }
  iox_stat_t stat;
  if (fileXioGetStat(CardPath(path).c_str(), &stat) < 0) return Fail("ls: %s: no such entry", path.c_str());
  if (IsFolder(stat))
    return Fail("ls: %s: cannot read the folder (the card is damaged; check says where)", path.c_str());
  PrintEntry(stat, BaseName(path).c_str());
  return 0;
}

// Every file and folder under `folder`; a folder reached a second time (a damaged card
// can hold a folder inside itself) is named once and not entered again.
int Tree(const std::string& folder, int depth, std::set<uint32_t>* entered) {
  std::vector<Listed> entries;
  if (depth > 64 || ListFolder(CardPath(folder), &entries) < 0)
    return Fail("tree: %s: cannot read the folder", ShownName(folder).c_str());
  int rc = 0;
  for (const Listed& e : entries) {
    const std::string path = folder + e.name;
    std::printf("%s%s\n", ShownName(path).c_str(), IsFolder(e.stat) ? "/" : "");
    if (!IsFolder(e.stat)) continue;
    if (!entered->insert(e.stat.private_5).second) {
      rc = Fail("tree: %s/: the folder is reached a second time (the card is damaged; check says where)",
                ShownName(path).c_str());
      continue;
    }
    if (Tree(path + "/", depth + 1, entered) != 0) rc = 1;
  }
  return rc;
}

int Tree() {
  iox_stat_t root;
  std::set<uint32_t> entered;
  if (fileXioGetStat("vmc0:/", &root) >= 0) entered.insert(root.private_5);
  return Tree("/", 0, &entered);
}

int Get(const std::string& path, const std::string& localTarget, bool force) {
  iox_stat_t stat;
  if (fileXioGetStat(CardPath(path).c_str(), &stat) < 0)
    return Fail("get: %s: no such file on the card", path.c_str());
  if (IsFolder(stat)) return Fail("get: %s: is a folder (get -r copies folders)", path.c_str());
  // Into a local folder as put does into a card folder; an existing file only with --force.
  std::error_code error;
  const std::string local = std::filesystem::is_directory(localTarget, error)
                                ? localTarget + (localTarget.back() == '/' ? "" : "/") + BaseName(path)
                                : localTarget;
  if (std::filesystem::is_directory(local, error))
    return Fail("get: %s: a local folder of that name is in the way", local.c_str());
  if (!force && std::filesystem::exists(std::filesystem::symlink_status(local, error)))
    return Fail("get: %s: the local file exists; add --force to replace it", local.c_str());
  const int fd = fileXioOpen(CardPath(path).c_str(), FIO_O_RDONLY);
  if (fd < 0) return Fail("get: %s: no such file on the card", path.c_str());
  // The copy goes to a file of its own and takes the target name only when complete.
  const std::string partial = local + ".kestrel-part";
  std::FILE* out = std::fopen(partial.c_str(), "wb");
  if (out == nullptr) {
    fileXioClose(fd);
    return Fail("get: %s: cannot create the local file", local.c_str());
  }
  std::vector<char> buffer(65536);
  int got;
  long long total = 0;
  bool written = true;
  while ((got = fileXioRead(fd, buffer.data(), static_cast<int>(buffer.size()))) > 0) {
    written = written && std::fwrite(buffer.data(), 1, static_cast<size_t>(got), out) == static_cast<size_t>(got);
    total += got;
  }
  fileXioClose(fd);
  // On the host's disk before it takes the name, and the name with it.
  written = written && std::fflush(out) == 0 && fsync(fileno(out)) == 0;
  written = std::fclose(out) == 0 && written;
  const bool whole = got == 0 && total == stat.size;
  if (!written || !whole || std::rename(partial.c_str(), local.c_str()) != 0 || SyncFolderOf(local) != 0) {
    std::remove(partial.c_str());
    if (!whole)
      return Fail("get: %s: the file is damaged (its cluster chain is broken, loops or is shorter than "
                  "its recorded size of %u bytes); nothing copied",
                  path.c_str(), stat.size);
    return Fail("get: %s: cannot write the local file %s", path.c_str(), local.c_str());
  }
  return 0;
}

// Frees the clusters of deleted entries for good.
int Clean() { return fileXioDevctl("vmc0:", kVmcDevctlClean, nullptr, 0, nullptr, 0) < 0 ? 1 : 0; }

// The free bytes a run of puts has left, counted down as they write so that a batch
// does not count the free clusters again for every file; -1 until counted.
struct PutRoom {
  // Must go back to -1 after any step whose effect on the free space is not worked out, such as a
  // removal, a replacement or a new folder; the next FreeBytes then asks the card again.
  long long freeBytes = -1;
};

long long FreeBytes(PutRoom* room) {
  if (room->freeBytes >= 0) return room->freeBytes;
  const int bytes = fileXioDevctl("vmc0:", kVmcDevctlFreeBytes, nullptr, 0, nullptr, 0);
  // A failed count is kept as 0, so a file that needs clusters is refused instead of being written
  // blind.
  room->freeBytes = bytes < 0 ? 0 : bytes;
  return room->freeBytes;
}

// `fresh`: the caller knows PATH is a new entry in an existing folder (a batch writing
// into a folder it made), so the looks for a folder or a file of that name are skipped.
int Put(const std::string& local, const std::string& path, PutRoom* room, bool fresh = false) {
  std::FILE* in = std::fopen(local.c_str(), "rb");
  if (in == nullptr) return Fail("put: %s: cannot open the local file", local.c_str());
  std::vector<char> bytes;
  char chunk[65536];
  size_t got;
  while ((got = std::fread(chunk, 1, sizeof chunk, in)) > 0) bytes.insert(bytes.end(), chunk, chunk + got);
  const bool readOk = !std::ferror(in);
  std::fclose(in);
  if (!readOk) return Fail("put: %s: cannot read the local file", local.c_str());
  std::string target = path;
  iox_stat_t stat;
  // Settles what PATH means: empty, ending in "/" or an existing folder, it receives the file
  // under its local name; otherwise PATH is the new file's own name.
  if (!fresh && (path.empty() || path.back() == '/' ||
                 (fileXioGetStat(CardPath(path).c_str(), &stat) == 0 && IsFolder(stat))))
    target = (path.empty() || path.back() == '/' ? path : path + "/") + BaseName(local);
  const std::string nameProblem = CardNameProblem(BaseName(target));
  if (!nameProblem.empty()) return Fail("put: %s: %s", target.c_str(), nameProblem.c_str());
  // The device's write takes its length as an int, so a larger size would be cut in the cast.
  if (bytes.size() > INT_MAX) return Fail("put: %s: the file is too large", local.c_str());
  // The new contents go to a file of their own first: a file that is replaced keeps its
  // contents until the new ones are whole, so the card needs room for both for a while.
  // The new entry grows its folder by a cluster when the last one is full (two entries).
  const bool replacing = !fresh && fileXioGetStat(CardPath(target).c_str(), &stat) == 0;
  if (replacing && IsFolder(stat)) return Fail("put: %s: is a folder", target.c_str());
  const size_t slash = target.find_last_of('/');
  const std::string parent = slash == std::string::npos ? "/" : target.substr(0, slash + 1);
  // The scratch file lies in the target's own folder. A new file needs no such step and is written
  // under its final name.
  const std::string written = replacing ? parent + kPutScratchName : target;
  if (replacing && fileXioGetStat(CardPath(written).c_str(), &stat) == 0) {
    fileXioRemove(CardPath(written).c_str());  // left by a put that was cut short
    Clean();
    // The removal changed the free space, so a count made earlier in the batch no longer holds.
    room->freeBytes = -1;
  }
  const long long have = FreeBytes(room);
  // Rounds up to whole clusters: 1,025 bytes need 2,048, 1,024 need 1,024 and an empty file needs
  // none.
  long long need = (static_cast<long long>(bytes.size()) + 1023) / 1024 * 1024;
  // A folder's size is its number of entries. At two a cluster, an even number means the last
  // cluster is full: a folder with just "." and ".." grows by 1,024 bytes for its first file, and
  // the second file then fits in the free half.
  if (fileXioGetStat(CardPath(parent).c_str(), &stat) == 0 && IsFolder(stat) && stat.size % 2 == 0)
    need += 1024;
  if (need > have)
    return Fail("put: %s: not enough free space on the card (%lld bytes needed, %lld free%s)",
                target.c_str(), need, have,
                replacing ? "; the old file stays until the new one is complete" : "");
  // Shared by the two failures after the file was created. It removes what was written, the
  // scratch file or the new target, and drops the count, since the clusters in use have changed.
  auto undo = [&]() {  // no half-made entry stays behind
    fileXioRemove(CardPath(written).c_str());
    Clean();
    room->freeBytes = -1;
  };
  const int fd = fileXioOpen(CardPath(written).c_str(), FIO_O_WRONLY | FIO_O_CREAT | FIO_O_TRUNC);
  if (fd < 0) return Fail("put: %s: cannot create the file (is its folder there?)", target.c_str());
  // An empty file is complete once created; skipping the write also avoids passing the data
  // pointer of an empty vector.
  const int put = bytes.empty() ? 0 : fileXioWrite(fd, bytes.data(), static_cast<int>(bytes.size()));
  fileXioClose(fd);
  if (put != static_cast<int>(bytes.size())) {
    undo();
    return Fail("put: %s: writing failed", target.c_str());
  }
  if (replacing) {
    // Packs both paths into one buffer, each ended by a zero byte, the new contents first.
    // Dropping the 5 characters of "vmc0:" leaves paths such as "/SAVE/kestrel-put.tmp" and
    // "/SAVE/icon.sys".
    const std::string paths = CardPath(written).substr(5) + '\0' + CardPath(target).substr(5) + '\0';
    if (fileXioDevctl("vmc0:", kVmcDevctlReplace, const_cast<char*>(paths.data()),
                      static_cast<unsigned>(paths.size()), nullptr, 0) < 0) {
      undo();
      return Fail("put: %s: cannot switch to the new contents; the old file is kept", target.c_str());
    }
    room->freeBytes = -1;  // the old contents' clusters come free
    // The old contents are given up only after the switch succeeded, and this frees their clusters
    // for the next file of the batch.
    return Clean();
  }
  // `need` already holds the folder's growth, so the next file of a batch can go on from this
  // figure without a new count.
  room->freeBytes = have - need;
  return 0;
}

// The folder holding a card path ("/" for an entry of the root).
std::string ParentOf(const std::string& path) {
  std::string trimmed = path;
  while (trimmed.size() > 1 && trimmed.back() == '/') trimmed.pop_back();
  const size_t slash = trimmed.find_last_of('/');
  return slash == std::string::npos || slash == 0 ? "/" : trimmed.substr(0, slash);
}

// A card path and a name joined with one "/".
std::string Join(const std::string& folder, const std::string& name) {
  // An empty folder yields the bare name, which CardPath places in the root.
  return folder.empty() || folder.back() == '/' ? folder + name : folder + "/" + name;
}

int Mkdir(const std::string& path, bool parents) {
  iox_stat_t stat;
  if (fileXioGetStat(CardPath(path).c_str(), &stat) == 0) {
    if (parents && IsFolder(stat)) return 0;
    return Fail("mkdir: %s: already exists", path.c_str());
  }
  const std::string nameProblem = CardNameProblem(BaseName(path));
  if (!nameProblem.empty()) return Fail("mkdir: %s: %s", path.c_str(), nameProblem.c_str());
  const std::string parent = ParentOf(path);
  if (parents && parent != "/" && Mkdir(parent, true) != 0) return 1;
  iox_stat_t parentStat;
  if (fileXioGetStat(CardPath(parent).c_str(), &parentStat) < 0 || !IsFolder(parentStat))
    return Fail("mkdir: %s: its folder %s is not there (mkdir -p makes it too)", path.c_str(), parent.c_str());
  const int made = fileXioMkdir(CardPath(path).c_str());
  if (made >= 0) return 0;
  // A new folder takes a cluster for its entries and may make its folder grow by one.
  const int free = fileXioDevctl("vmc0:", kVmcDevctlFreeBytes, nullptr, 0, nullptr, 0);
  if (made == -IO_ENOSPC || (free >= 0 && free < 2 * 1024))
    return Fail("mkdir: %s: the card is full (%d bytes free; a folder takes 1 to 2 KiB)", path.c_str(),
                free < 0 ? 0 : free);
  return Fail("mkdir: %s: %s", path.c_str(), FileErrorReason(made).c_str());
}

// Deletes a folder's files and folders, then the folder; the clusters come free with
// the caller's Clean.
int RemoveTree(const std::string& folder) {
  std::vector<Listed> entries;
  // The listing is complete before the first deletion, so the folder does not change while it is
  // being read.
  if (ListFolder(CardPath(folder), &entries) < 0) return Fail("rm: %s: cannot read the folder", folder.c_str());
  for (const Listed& e : entries) {
    const std::string path = Join(folder, e.name);
    if (IsFolder(e.stat) ? RemoveTree(path) != 0 : fileXioRemove(CardPath(path).c_str()) < 0)
      return IsFolder(e.stat) ? 1 : Fail("rm: %s: cannot delete", path.c_str());
  }
  if (fileXioRmdir(CardPath(folder).c_str()) < 0) return Fail("rm: %s: cannot delete the folder", folder.c_str());
  return 0;
}

int Rm(const std::string& path, bool recursive) {
  iox_stat_t stat;
  // The order of the tests picks the message: missing first, then a folder without -r, then the
  // root.
  if (fileXioGetStat(CardPath(path).c_str(), &stat) < 0) return Fail("rm: %s: no such file", path.c_str());
  if (IsFolder(stat) && !recursive) return Fail("rm: %s: is a folder (use rmdir, or rm -r for its contents too)", path.c_str());
  // Catches paths that are empty or hold slashes alone, since all of them name the root.
  if (path.find_first_not_of('/') == std::string::npos)
    return Fail("rm: %s: the root folder cannot be removed (rm -r /NAME removes one folder)", path.c_str());
  if (IsFolder(stat)) {
    const int rc = RemoveTree(path);
    // Clean runs even after a failed removal, so that the clusters of the entries already deleted
    // come free; the failure still decides the result.
    return Clean() != 0 ? 1 : rc;
  }
  if (fileXioRemove(CardPath(path).c_str()) < 0) return Fail("rm: %s: cannot delete", path.c_str());
  return Clean();
}

// One entry a put writes: a local file or folder and where it goes on the card.
struct PutItem {
  std::string local;
  std::string card;
  bool folder;
  // Size of a local file when it was planned; 0 for a folder, whose clusters PlannedBytes works
  // out from entry counts.
  long long bytes;
  bool fresh;  // inside a folder the batch makes: nothing of that name is there yet
};

// Lists what copying `local` to the card path `card` writes, folders before their
// contents; 0, or 1 after saying why it cannot be copied.
int PlanPut(const std::string& local, const std::string& card, bool recursive, bool fresh,
            std::vector<PutItem>* items) {
  // Runs at each level of the recursion, so one unusable name deep in a local folder stops the
  // batch while the card is still unchanged.
  const std::string nameProblem = CardNameProblem(BaseName(card));
  if (!nameProblem.empty()) return Fail("put: %s: %s", card.c_str(), nameProblem.c_str());
  std::error_code error;
  const std::filesystem::file_status status = std::filesystem::status(local, error);
  if (std::filesystem::is_regular_file(status)) {
    // The size is taken now, for the sum of the batch; Put reads the file later and checks the
    // room again with the size it finds then.
    const uintmax_t bytes = std::filesystem::file_size(local, error);
    if (error) return Fail("put: %s: cannot open the local file", local.c_str());
    items->push_back({local, card, false, static_cast<long long>(bytes), fresh});
    return 0;
  }
  // Covers a missing path as well as things that are neither file nor folder, such as a socket.
  if (!std::filesystem::is_directory(status)) return Fail("put: %s: cannot open the local file", local.c_str());
  if (!recursive) return Fail("put: %s: is a folder (put -r copies folders)", local.c_str());
  iox_stat_t stat;
  // When this folder is not on the card yet, nothing inside it can be either, so all its contents
  // are planned as fresh and skip their lookups. The folder's own entry keeps the flag passed in.
  const bool made = fresh || fileXioGetStat(CardPath(card).c_str(), &stat) < 0;
  // Added before the recursion, since the list is carried out in order and a folder has to exist
  // before its contents are written.
  items->push_back({local, card, true, 0, fresh});
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(local, error))
    names.push_back(entry.path().filename().string());
  if (error) return Fail("put: %s: cannot read the local folder", local.c_str());
  // The host lists a folder in no fixed order; sorting makes the order of the entries on the card
  // repeatable.
  std::sort(names.begin(), names.end());
  for (const std::string& name : names)
    if (PlanPut(Join(local, name), Join(card, name), true, made, items) != 0) return 1;
  return 0;
}

// The bytes the planned entries take beyond what the card holds now: their clusters,
// and the clusters their folders grow by (two entries a cluster, "." and ".." in each
// new folder). A file that is replaced is counted whole.
long long PlannedBytes(const std::vector<PutItem>& items) {
  struct Folder {
    std::string path;
    // `entries` is what the folder holds on the card now and `added` is what the batch brings;
    // they stay apart because the clusters already in use cost nothing.
    long long entries;
    long long added;
  };
  std::vector<Folder> folders;
  // Finds a folder's record or makes it. The reference points into the vector and is void after
  // the next push_back, so use it at once, as both callers do.
  auto folderOf = [&](const std::string& path) -> Folder& {
    for (Folder& f : folders)
      if (f.path == path) return f;
    iox_stat_t stat;
    const bool there = fileXioGetStat(CardPath(path).c_str(), &stat) == 0 && IsFolder(stat);
    // A folder still to be made starts with no entries and two added ones, its "." and "..".
    folders.push_back({path, there ? static_cast<long long>(stat.size) : 0, there ? 0 : 2});
    return folders.back();
  };
  long long bytes = 0;
  for (const PutItem& item : items) {
    iox_stat_t stat;
    const bool there = !item.fresh && fileXioGetStat(CardPath(item.card).c_str(), &stat) == 0;
    // Naming the folder is enough to create its record, so a new folder that stays empty is still
    // charged for its first cluster.
    if (item.folder) folderOf(item.card);
    else bytes += (item.bytes + kCardClusterBytes - 1) / kCardClusterBytes * kCardClusterBytes;
    // An entry that exists keeps its place in the parent; a new one takes a further place there.
    if (!there) ++folderOf(ParentOf(item.card)).added;
  }
  // Clusters needed afterwards less clusters used now, at two entries each. A folder with 2
  // entries that gains 3 goes from 1 cluster to 3 and costs 2,048 bytes; a new folder with 3 files
  // goes from 0 to 3, for its 5 entries.
  for (const Folder& f : folders)
    bytes += ((f.entries + f.added + 1) / 2 - (f.entries + 1) / 2) * kCardClusterBytes;
  return bytes;
}

// `put [-r] LOCAL... PATH`: one source goes to PATH or into it when PATH is a folder;
// several go into the folder PATH. Everything is planned and the room checked before
// the first write, so a batch that does not fit writes nothing.
int PutAll(const std::vector<std::string>& sources, const std::string& destination, bool recursive) {
  iox_stat_t stat;
  // A slash at the end says that PATH is meant as a folder, even if none of that name exists;
  // without one the card is asked.
  const bool intoFolder = destination.empty() || destination.back() == '/' ||
                          (fileXioGetStat(CardPath(destination).c_str(), &stat) == 0 && IsFolder(stat));
  if (sources.size() > 1 && !intoFolder)
    return Fail("put: %s: several files go into a folder; no such folder on the card", destination.c_str());
  std::vector<PutItem> items;
  for (const std::string& source : sources) {
    std::error_code error;
    const bool folderSource = std::filesystem::is_directory(source, error);
    // A folder put into an existing folder goes inside it, as cp -r does.
    const std::string name = BaseName(std::filesystem::path(source).lexically_normal().string());
    // With several sources the destination is a folder by now, so two of them do not end up under
    // PATH's own name.
    const std::string target = intoFolder ? Join(destination, name) : destination;
    // These names have no folder name to use on the card, even after the path was normalised.
    if (folderSource && intoFolder && (name == "." || name == ".." || name == "/"))
      return Fail("put: %s: name the folder itself, not \".\" or \"..\"", source.c_str());
    if (PlanPut(source, target, recursive, false, &items) != 0) return 1;
  }
  PutRoom room;
  const long long need = PlannedBytes(items);
  // A plan of one entry is left to Put or Mkdir, which give a message of their own for it. Larger
  // plans are refused here as a whole.
  if (items.size() > 1 && need > FreeBytes(&room))
    return Fail("put: not enough free space on the card for these %zu entries (%lld bytes needed, %lld "
                "free); nothing copied", items.size(), need, FreeBytes(&room));
  for (const PutItem& item : items) {
    if (item.folder) {
      // A fresh folder is made directly, without first looking for it. If that fails, Mkdir tries
      // again with its checks and prints the reason; a folder that exists is no error, as it is
      // called with `parents` set.
      if (item.fresh ? fileXioMkdir(CardPath(item.card).c_str()) < 0 && Mkdir(item.card, true) != 0
                     : Mkdir(item.card, true) != 0)
        return 1;
      // The folder took clusters that were not subtracted, so the next Put counts again.
      room.freeBytes = -1;
    } else if (Put(item.local, item.card, &room, item.fresh) != 0) {
      return 1;
    }
  }
  return 0;
}

// Copies a card folder to the local path `local`, made when missing.
int GetTree(const std::string& folder, const std::string& local, bool force) {
  std::error_code error;
  // A folder that already exists gives no error here, so a copy can be merged into one; the test
  // that follows catches a file of that name.
  std::filesystem::create_directory(local, error);
  if (error || !std::filesystem::is_directory(local, error))
    return Fail("get: %s: cannot make the local folder", local.c_str());
  std::vector<Listed> entries;
  if (ListFolder(CardPath(folder), &entries) < 0) return Fail("get: %s: cannot read the folder", folder.c_str());
  for (const Listed& e : entries) {
    const std::string path = Join(folder, e.name);
    const std::string into = Join(local, e.name);
    if ((IsFolder(e.stat) ? GetTree(path, into, force) : Get(path, into, force)) != 0) return 1;
  }
  return 0;
}

// `get [-r] [--force] PATH... [LOCAL]`: one card path goes to LOCAL (default: here),
// several into the local folder LOCAL.
int GetAll(std::vector<std::string> paths, bool recursive, bool force) {
  std::string local = ".";
  // With two or more arguments the last is the local target, so several card paths cannot be
  // copied without naming a folder for them.
  if (paths.size() > 1) {
    local = paths.back();
    paths.pop_back();
  }
  std::error_code error;
  const bool intoFolder = std::filesystem::is_directory(local, error);
  if (paths.size() > 1 && !intoFolder)
    return Fail("get: %s: several files go into a folder; no such local folder", local.c_str());
  for (const std::string& path : paths) {
    iox_stat_t stat;
    // A path that does not exist counts as no folder and goes on to Get, which reports it.
    const bool folder = fileXioGetStat(CardPath(path).c_str(), &stat) == 0 && IsFolder(stat);
    if (!folder) {
      if (Get(path, local, force) != 0) return 1;
      continue;
    }
    if (!recursive) return Fail("get: %s: is a folder (get -r copies folders)", path.c_str());
    const std::string name = BaseName(path);
    // "get -r /SAVE out" fills "out/SAVE" when "out" exists and "out" itself when it does not. The
    // root has no name to add, so its copy is called "card".
    const std::string target = intoFolder ? Join(local, name.empty() ? "card" : name) : local;
    if (GetTree(path, target, force) != 0) return 1;
  }
  return 0;
}

int Rmdir(const std::string& path) {
  iox_stat_t stat;
  // A plain file is refused here too, with the same message as a missing folder.
  if (fileXioGetStat(CardPath(path).c_str(), &stat) < 0 || !IsFolder(stat))
    return Fail("rmdir: %s: no such folder", path.c_str());
  std::vector<Listed> entries;
  // ListFolder leaves out "." and "..", so an empty list really means that the folder holds
  // nothing else.
  if (ListFolder(CardPath(path), &entries) < 0 || !entries.empty())
    return Fail("rmdir: %s: the folder is not empty", path.c_str());
  if (fileXioRmdir(CardPath(path).c_str()) < 0) return Fail("rmdir: %s: cannot delete", path.c_str());
  return Clean();
}

// The new name stands alone, without device or folder: an entry can be renamed in place but not
// moved, and CardNameProblem turns down a "/".
int Mv(const std::string& path, const std::string& newName) {
  const std::string nameProblem = CardNameProblem(newName);
  if (!nameProblem.empty()) return Fail("mv: %s: %s", newName.c_str(), nameProblem.c_str());
  iox_stat_t stat;
  if (fileXioGetStat(CardPath(path).c_str(), &stat) < 0) return Fail("mv: %s: no such entry", path.c_str());
  if (fileXioRename(CardPath(path).c_str(), newName.c_str()) < 0)
    return Fail("mv: %s: cannot rename to %s (is the name taken?)", path.c_str(), newName.c_str());
  return 0;
}

int Df() {
  const int bytes = fileXioDevctl("vmc0:", kVmcDevctlFreeBytes, nullptr, 0, nullptr, 0);
  if (bytes < 0) return Fail("df: cannot count the free clusters");
  std::printf("%s\n", BytesWithReadable(static_cast<uint64_t>(bytes)).c_str());
  return 0;
}

int Check(const std::string& imagePath) {
  std::vector<char> report(1 << 20);
  const int problems = fileXioDevctl("vmc0:", kVmcDevctlCheck, nullptr, 0, report.data(),
                                     static_cast<unsigned>(report.size()));
  if (problems < 0) {
    std::printf("%s\n", problems == kVmcNotFormatted ? "superblock: no identification text (the card is not formatted)"
                                                     : "the card cannot be checked");
    return 1;
  }
  // Each line of the report as it stands, with the names in it escaped.
  for (const char* line = report.data(); *line != '\0';) {
    const char* end = std::strchr(line, '\n');
    const size_t length = end == nullptr ? std::strlen(line) : static_cast<size_t>(end - line);
    std::printf("%s\n", ShownName(std::string(line, length)).c_str());
    line += length + (end == nullptr ? 0 : 1);
  }
  // The driver never reads the spare areas: their codes are checked here, on the file.
  std::string spare;
  const unsigned char* bytes = nullptr;
  size_t size = 0;
  const int mismatched =
      MemoryImageBytes(&bytes, &size) ? CheckSpareCodes(bytes, size, &spare) : CheckSpareCodes(imagePath, &spare);
  if (mismatched < 0) std::printf("spare codes: the image cannot be read\n");
  std::fputs(spare.c_str(), stdout);
  return problems == 0 && mismatched == 0 ? 0 : 1;
}

// The first bytes of a save's icon.sys, as many as hold its title; empty when unreadable.
std::vector<uint8_t> IconSysStart(const std::string& save) {
  std::vector<uint8_t> bytes(kIconSysSize);
  const int fd = fileXioOpen(("vmc0:/" + save + "/icon.sys").c_str(), FIO_O_RDONLY);
  if (fd < 0) return {};
  const int got = fileXioRead(fd, bytes.data(), static_cast<int>(bytes.size()));
  fileXioClose(fd);
  bytes.resize(got < 0 ? 0 : static_cast<size_t>(got));
  return bytes;
}

int Dir() {
  std::vector<FileEntry> entries;
  if (ListEntriesOf("vmc0:/", &entries) < 0) return Fail("dir: cannot read the card");
  for (const FileEntry& entry : entries) {
    if (!::IsFolder(entry)) continue;
    std::string line = SaveTitleLine(IconSysStart(entry.name));
    char title[sizeof entry.title];
    char converted[sizeof entry.title] = "-";
    if (line.empty() && ReadGameTitle("vmc0:/", entry, title) == 0 && title[0] != '\0') TitleToAscii(converted, title);
    if (line.empty()) line = converted;
    // A folder that cannot be read, as ls reads it, has no size to give: the card is
    // damaged there.
    std::vector<Listed> inside;
    const bool readable = ListFolder(CardPath(std::string("/") + entry.name), &inside) >= 0;
    const int64_t size = readable ? EntrySize("vmc0:/", entry) : -1;
    const std::string sizeText = size < 0 ? "damaged (check says where)" : std::to_string(size);
    std::printf("%s\t%s\t%s\n", ShownName(entry.name).c_str(), sizeText.c_str(), ShownName(line).c_str());
  }
  const int bytes = fileXioDevctl("vmc0:", kVmcDevctlFreeBytes, nullptr, 0, nullptr, 0);
  if (bytes < 0) return Fail("dir: cannot count the free clusters");
  std::printf("%d bytes free (%s)\n", bytes, ReadableSize(static_cast<uint64_t>(bytes)).c_str());
  return 0;
}

// A character as a message shows it: "\",\"" for a printable one, else its byte value.
std::string CharacterName(unsigned char c) {
  char text[16];
  if (c >= 0x20 && c < 0x7F) std::snprintf(text, sizeof text, "\"%c\"", c);
  else std::snprintf(text, sizeof text, "byte 0x%02X", c);
  return text;
}

int MkIcon(const std::string& folder, const std::string& title, const std::string& text) {
  iox_stat_t stat;
  if (fileXioGetStat(CardPath(folder).c_str(), &stat) < 0 || !IsFolder(stat)) {
    // FOLDER is a folder on the card; a local folder of that name is easily taken for it.
    std::error_code error;
    if (std::filesystem::is_directory(folder, error))
      return Fail("mkicon: %s: no such folder on the card (FOLDER names a folder on the card, not the local "
                  "folder %s; put -r copies that one onto the card)", folder.c_str(), folder.c_str());
    return Fail("mkicon: %s: no such folder on the card", folder.c_str());
  }
  if (title.empty() || title.size() > kIconTitleChars)
    return Fail("mkicon: the title holds 1 to %d characters", kIconTitleChars);
  // The icon's title has a two-byte form for letters, digits, blanks and most signs of
  // plain ASCII only; anything else would turn into a wrong character.
  for (const char c : title)
    if (!IconTitleCharacterFits(static_cast<unsigned char>(c)))
      return Fail("mkicon: the title holds letters, digits, blanks and the signs []-.+*/!\"#$%%&'()=|\\?_{}@;:<>` "
                  "only; %s is not one", CharacterName(static_cast<unsigned char>(c)).c_str());
  std::string lines = text;
  for (char& c : lines)
    if (c == '\n') c = '\r';  // a new line breaks the icon's text
  std::string base = CardPath(folder);
  if (base.back() != '/') base += "/";
  for (const char* file : {"icon.sys", "icon.icn"}) fileXioRemove((base + file).c_str());
  if (WriteIconSys(title.c_str(), "icon.icn", (base + "icon.sys").c_str()) < 0 ||
      WriteIconModel(lines.c_str(), (base + "icon.icn").c_str()) < 0)
    return Fail("mkicon: %s: the icon files cannot be written (is the card full?)", folder.c_str());
  return Clean();
}

// Takes the options `allowed` out of args (up to a "--"); false on any other option.
bool TakeOptions(std::vector<std::string>* args, const std::vector<std::string>& allowed,
                 std::vector<std::string>* given) {
  // The operands are gathered here and replace args only at the end, so a refused option leaves
  // args as it was.
  std::vector<std::string> rest;
  bool options = true;
  for (const std::string& arg : *args) {
    // From "--" on, arguments starting with "-" are taken as paths, which is how a file with such
    // a name can be given. A "-" alone is a path even before it.
    if (options && arg == "--") {
      options = false;
    } else if (options && arg.size() > 1 && arg[0] == '-') {
      if (std::find(allowed.begin(), allowed.end(), arg) == allowed.end()) return false;
      given->push_back(arg);
    } else {
      rest.push_back(arg);
    }
  }
  *args = rest;
  return true;
}

bool Has(const std::vector<std::string>& given, const char* option) {
  return std::find(given.begin(), given.end(), option) != given.end();
}

// The batch commands: put, get, rm and mkdir, each over several paths; -1 for another command.
int RunBatchCommand(const std::string& command, std::vector<std::string> args) {
  // `args` is a copy, so taking the options out of it does not affect the list RunCommand goes on
  // with.
  std::vector<std::string> given;
  auto options = [&](const std::vector<std::string>& allowed) { return TakeOptions(&args, allowed, &given); };
  if (command == "put") {
    // The options have to be taken out before the size is tested, otherwise "put -r DIR" would
    // pass as two arguments; the order of the || sees to that.
    if (!options({"-r"}) || args.size() < 2) return Usage("put takes [-r] LOCAL... PATH");
    const std::string destination = args.back();
    args.pop_back();
    return PutAll(args, destination, Has(given, "-r"));
  }
  if (command == "get") {
    if (!options({"-r", "--force"}) || args.empty()) return Usage("get takes [-r] [--force] PATH... [LOCAL]");
    return GetAll(args, Has(given, "-r"), Has(given, "--force"));
  }
  if (command == "rm") {
    if (!options({"-r"}) || args.empty()) return Usage("rm takes [-r] PATH...");
    // Stops at the first path that fails; the ones before it stay deleted.
    for (const std::string& path : args)
      if (Rm(path, Has(given, "-r")) != 0) return 1;
    return 0;
  }
  if (command == "mkdir") {
    if (!options({"-p"}) || args.empty()) return Usage("mkdir takes [-p] PATH...");
    for (const std::string& path : args)
      if (Mkdir(path, Has(given, "-p")) != 0) return 1;
    return 0;
  }
  // Lies outside the exit statuses 0 to 2, so RunCommand can tell "not mine" from a result.
  return -1;
}

int RunCommand(const std::string& imagePath, const std::string& command, const std::vector<std::string>& args) {
  const int batch = RunBatchCommand(command, args);
  if (batch >= 0) return batch;
  auto count = [&](size_t least, size_t most) { return args.size() >= least && args.size() <= most; };
  if (command == "ls" && count(0, 1)) return Ls(args.empty() ? "/" : args[0]);
  if (command == "tree" && count(0, 0)) return Tree();
  if (command == "rmdir" && count(1, 1)) return Rmdir(args[0]);
  if (command == "mv" && count(2, 2)) return Mv(args[0], args[1]);
  if (command == "df" && count(0, 0)) return Df();
  if (command == "check" && count(0, 0)) return Check(imagePath);
  if (command == "dir" && count(0, 0)) return Dir();
  if (command == "export") return ExportSaveFolders(args);
  if (command == "import") return ImportSaveFiles(args);
  if (command == "set" || command == "clear") return ChangeModeFlags(command == "set", args);
  if (command == "mkicon" && count(3, 3)) return MkIcon(args[0], args[1], args[2]);
  return Usage(("wrong command or arguments: " + command).c_str());
}

// The image's names: as given, as the host path, as the host folder device's path.
struct ImageNames {
  std::string given;
  std::string host;
  std::string device;
};

int RunMounted(const ImageNames& names, int imageFd, const std::string& command,
               const std::vector<std::string>& args, bool readOnly, bool format, bool force, bool fresh) {
  const std::string& imagePath = names.given;
  const std::string& path = names.host;
  const std::string& image = names.device;
  const std::string name = path.substr(path.rfind('/') == std::string::npos ? 0 : path.rfind('/') + 1);
  // Commands that look at one folder read a few pages: they read the file itself;
  // the others are held in memory (loading 8 MiB costs more than a listing).
  // A read-only command on an image with a pending journal sees the card in memory, as
  // the journal rolls it back.
  const bool pending = access(CardJournalPath(path).c_str(), F_OK) == 0;
  if (pending && readOnly)
    std::fprintf(stderr, "kestrel card: %s: a change was interrupted; shown is the card as it was before it "
                         "(the next command that writes rolls the image back)\n", imagePath.c_str());
  const bool fewPages = (command == "ls" || command == "df") && !pending;
  const bool inMemory = !fewPages && LoadMemoryImage(imageFd, path, readOnly, fresh) == 0;
  const std::string served = inMemory ? std::string(kMemoryImageDevice) + ":" + name : image;
  // The tool holds the image's lock itself.
  const int mounted =
      fileXioMount("vmc0:", served.c_str(), (readOnly ? kVmcMountReadOnly : 0) | kVmcMountUnlocked);
  if (mounted < 0) {
    std::string message = MountMessage(mounted);
    if (mounted == kVmcCannotOpenImage) {
      // Why, as the host says it.
      const int fd = open(path.c_str(), (readOnly ? O_RDONLY : O_RDWR) | O_CLOEXEC);
      struct stat info {};
      const bool folder = ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
      message += std::string(": ") + (folder ? ImageOpenReason(-IO_EISDIR)
                                             : ImageOpenReason(fd < 0 ? ConsoleErrorFromErrno(errno) : -IO_EIO));
      if (fd >= 0) close(fd);
    }
    if (command == "check") {
      std::printf("superblock: %s\n", message.c_str());
      return 1;
    }
    return Fail("%s: %s", imagePath.c_str(), message.c_str());
  }
  int rc;
  iox_stat_t root;
  if (format && !force && fileXioGetStat("vmc0:/", &root) != kVmcNotFormatted) {
    rc = Fail("%s: the image already holds a formatted card; formatting loses every file on it "
              "(add --force to format anyway)", imagePath.c_str());
  } else if (format) {
    rc = fileXioFormat("vmc0:", nullptr, nullptr, 0) < 0
             ? Fail("%s: formatting failed (cards of 512 KiB to 64 MiB can be formatted)",
                    imagePath.c_str())
             : 0;
  } else {
    const int state = fileXioGetStat("vmc0:/", &root);
    if (state == kVmcNotFormatted && command != "check")
      rc = Fail("%s: the card is not formatted (kestrel card IMAGE format makes a file system)",
                imagePath.c_str());
    else
      rc = RunCommand(path, command, args);
  }
  fileXioUmount("vmc0:");
  if (inMemory && !MemoryImageWritten())
    rc = Fail("%s: the changes could not be written back to the image file", imagePath.c_str());
  return rc;
}


int RunOnImage(const std::string& imagePath, const std::string& command, const std::vector<std::string>& args,
               bool shared) {
  const std::string archive = SaveArchiveInsteadOfCard(imagePath);
  if (!archive.empty()) return Fail("%s", archive.c_str());
  // The image's folder becomes a device of its own, so the image is reached the way the
  // console reaches any file.
  // An existing image is named by its real path, so that a link to it works too.
  std::string path = imagePath;
  if (char* resolved = realpath(imagePath.c_str(), nullptr)) {
    path = resolved;
    std::free(resolved);
  }
  const size_t slash = path.rfind('/');
  const std::string folder = slash == std::string::npos ? "." : path.substr(0, slash + 1);
  const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  char* real = realpath(folder.c_str(), nullptr);
  if (real == nullptr || name.empty()) {
    std::free(real);
    return Fail("%s: no such folder", folder.c_str());
  }
  HostFolderDevice device;
  device.name = kImageDevice;
  device.unitFolders = {real};
  device.description = "card image folder";
  std::free(real);
  if (AddHostFolderDevice(device) != 0) return Fail("cannot reach the image's folder");
  const std::vector<unsigned char> module = MakeIopModuleImage("cardimg");
  int started = -1;
  if (IopStartModuleImage(module.data(), static_cast<unsigned>(module.size()), 0, nullptr, &started) <= 0)
    return Fail("the card-image module does not start");
  const std::string image = std::string(kImageDevice) + ":" + name;

  const bool format = command == "format";
  bool force = false;
  bool plain = false;
  long long newImageBytes = 0;
  if (format) {
    std::string size = "8M";
    bool sized = false;
    for (size_t i = 0; i < args.size(); ++i) {
      if (args[i] == "--no-ecc") plain = true;
      else if (args[i] == "--force") force = true;
      else if (args[i] == "--size" && i + 1 < args.size()) size = args[++i], sized = true;
      else return Usage("format takes only --no-ecc, --force and --size 8M|16M|32M|64M");
    }
    newImageBytes = CardImageBytes(size, !plain);
    if (newImageBytes < 0) return Usage("format: --size takes 8M, 16M, 32M or 64M");
    struct stat existing;
    if (sized && stat(path.c_str(), &existing) == 0 && existing.st_size != newImageBytes)
      return Fail("%s: the image is %lld bytes, not the %lld of a %s card%s; --size makes a new image only",
                  imagePath.c_str(), static_cast<long long>(existing.st_size), newImageBytes, size.c_str(),
                  plain ? " without spare areas" : "");
  }
  // Commands that only read mount the image read-only, so they work on read-only files.
  const bool readOnly = command == "ls" || command == "tree" || command == "get" || command == "df" ||
                        command == "check";
  if (shared && !readOnly) return Usage("--shared is only for commands that only read");
  // The image is locked before anything of it is read, and stays locked to the end.
  // A missing image is built beside, under a name of its own, and takes its name when
  // formatted and on the disk: a failed format leaves no image behind.
  int imageFd = -1;
  std::string built;
  if (format && access(path.c_str(), F_OK) != 0) {
    built = NewImagePath(path);
    // One left by an interrupted format goes, unless another format is building it now.
    if (OpenLockedImage(built, ImageLockKind::kExclusive, true, &imageFd) == 0) {
      unlink(built.c_str());
      close(imageFd);
      imageFd = -1;
    }
    const int rc = CreateZeroImage(built, static_cast<unsigned>(newImageBytes), &imageFd);
    if (rc < 0)
      return Fail("%s: cannot create the image (%s)", imagePath.c_str(),
                  rc == -IO_EEXIST ? "another format is making it" : ImageOpenReason(rc));
  }
  if (imageFd < 0 &&
      OpenLockedImage(path, readOnly ? ImageLockKind::kShared : ImageLockKind::kExclusive, !shared, &imageFd) ==
          -IO_EBUSY)
    return Fail("%s", ImageInUseMessage(imagePath).c_str());
  if (shared) std::fprintf(stderr, "kestrel card: %s\n", ImageSharedWarning(imagePath).c_str());
  // A change interrupted earlier (a kill, a lost power) is rolled back before anything else.
  if (!readOnly && built.empty() && imageFd >= 0 && RecoverCardJournal(imageFd, path) < 0) {
    close(imageFd);
    return Fail("%s: an interrupted change cannot be rolled back (%s stays for the next try)", imagePath.c_str(),
                CardJournalPath(imagePath).c_str());
  }
  // An image that cannot be opened is left to the mount, which says why.
  const std::string builtName = built.substr(built.rfind('/') == std::string::npos ? 0 : built.rfind('/') + 1);
  const ImageNames names = built.empty() ? ImageNames{imagePath, path, image}
                                         : ImageNames{imagePath, built, std::string(kImageDevice) + ":" + builtName};
  int rc = RunMounted(names, imageFd, command, args, readOnly, format, force, !built.empty());
  if (!built.empty()) {
    const int published = rc == 0 ? PublishNewImage(built, path) : 0;
    if (rc == 0 && published < 0)
      rc = Fail("%s: the new image cannot take its name (%s)", imagePath.c_str(),
                published == -IO_EEXIST ? "another program made a file of that name meanwhile"
                                        : ImageOpenReason(published));
    unlink(built.c_str());
  }
  if (imageFd >= 0) close(imageFd);
  return rc;
}

}  // namespace

int CardToolMain(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  for (const std::string& arg : args) {
    if (arg == "--help" || arg == "-h") {
      std::fputs(kHelp, stdout);
      std::fflush(stdout);
      return 0;
    }
  }
  if (args.size() == 2 && args[0] == "info") return ShowSaveArchive(args[1]);  // an archive, no card
  const bool shared = TakeSharedOption(&args);
  if (args.size() < 2) return Usage("needs an image and a command");
  const std::string image = args[0];
  const std::string command = args[1];
  static const char* const kCommands[] = {"format", "ls",  "tree",  "get", "put",    "mkdir",
                                          "rm",     "rmdir", "mv", "df",  "check",  "dir",
                                          "export", "import", "mkicon", "set",  "clear"};
  if (std::none_of(std::begin(kCommands), std::end(kCommands), [&](const char* name) { return command == name; }))
    return Usage(("wrong command or arguments: " + command).c_str());
  args.erase(args.begin(), args.begin() + 2);
  IopReset();
  const int rc = RunOnImage(image, command, args, shared);
  IopReset();
  std::fflush(stdout);
  return rc;
}
