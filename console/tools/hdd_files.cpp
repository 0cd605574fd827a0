/*
 * Carries out the disk tool's commands on files inside a partition, mostly through one mounted
 * device, pfs0:. RunHddFilesCommand passes the words to Dispatch, which parses them, mounts the
 * partition, read-only for ls, get and df, and calls the worker for the command; the unmount comes
 * last, whatever the outcome. Workers print their own messages and return an exit status, so the
 * results of a folder's entries can be or-ed together. Copies in both directions are written under
 * a temporary name first. The commands check and mkfs reach the partition without that mount.
 */
#include "console/tools/hdd_files.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <vector>

#include "console/tools/iop_module_start.h"
#include "console/tools/local_copies.h"
#include "console/tools/stamp_text.h"
#include "console/tools/tool_text.h"
#include "iop/apadisk/apa_header.h"
#include "iop/pfs/pfs_check.h"
#include "iop/pfs/pfs_driver.h"
#include "iop/pfs/pfs_partition.h"
#include "iop/platform/iomanx.h"
#include "main/browser/listing/shown_name.h"

const char kHddFilesUsage[] =
    "\n"
    "Commands on the files inside a partition (PART:/PATH, e.g. +APPS:/dir/X.ELF; PART\n"
    "alone is its root folder):\n"
    "  ls PART:/PATH      one entry per line, tab-separated: type (d or -), size,\n"
    "                     modification time (kept in Japan time, shown in the host's\n"
    "                     time zone, TZ), name; a fifth field \"not closed: its size\n"
    "                     may be wrong\" marks a file an interrupted writer left open\n"
    "  get [-r] [--force] PART:/PATH [LOCAL]   copy a file (with -r a folder) out of\n"
    "                     the partition; an existing local file is replaced only with\n"
    "                     --force, and only once the copy is complete\n"
    "  put [-r] LOCAL... PART:/PATH  copy files (with -r folders) into the partition; into\n"
    "                     PATH when it is a folder, else to that name; a file of that\n"
    "                     name keeps its old contents until the new ones are complete\n"
    "  mkdir PART:/PATH   make a folder\n"
    "  rm [-r] PART:/PATH remove a file (with -r a folder and all it holds; not the\n"
    "                     root folder)\n"
    "  rmdir PART:/PATH   remove an empty folder\n"
    "  mv PART:/A PART:/B rename or move within the partition\n"
    "  df PART            zone size, total and free zones and bytes\n"
    "  check PART         check the partition's file system (superblock, inodes, folders,\n"
    "                     bitmaps against the zones in use), one problem per line\n"
    "  mkfs [--force] PART   make a new, empty file system on the partition (mkpart\n"
    "                     makes one); a partition that holds one is only made afresh\n"
    "                     with --force\n";

namespace {

// 1 MiB, which also fits the int that iomanX_read and iomanX_write are given as a length.
constexpr size_t kCopyBuffer = 1 << 20;

// One copy buffer for every file of a command: a folder of many small files would
// otherwise spend its time clearing a fresh megabyte for each.
std::vector<char>& CopyBuffer() {
  // GetFile and PutFile are done with the buffer before the next file starts; the recursion is in
  // GetTree and PutTree, which hold nothing in it.
  static std::vector<char> buffer(kCopyBuffer);
  return buffer;
}

// Returns 1 so that a caller can end with "return Fail(...)". The wording of `what` matters: only
// one that begins with "rm " gets the folder explanation for -IO_EISDIR.
int Fail(const std::string& what, int code) {
  const std::string reason = code == -IO_EISDIR && what.rfind("rm ", 0) == 0 ? kRmFolderReason : FileErrorReason(code);
  std::fprintf(stderr, "kestrel hdd: %s: %s\n", what.c_str(), reason.c_str());
  return 1;
}

// Status 2 sets a wrongly written command apart from one that was tried and failed, which gives 1.
int Usage(const char* message) {
  std::fprintf(stderr, "kestrel hdd: %s\n", message);
  return 2;
}

// Mount, MakeHddFileSystem and GrowHddFileSystem each call this first, so none of them depends on
// another having started the driver.
int StartPfs() { return StartIopModule("pfs_driver", {"-m", "1", "-o", "8"}); }

// Mounts the partition on pfs0:, with a message when it cannot be.
int Mount(const std::string& partition, bool readOnly = false) {
  // Any result other than 0 means that the message is already printed, so callers only turn it
  // into an exit status and add no text of their own.
  if (StartPfs() != 0) {
    std::fprintf(stderr, "kestrel hdd: the partition file-system driver did not start\n");
    return -1;
  }
  const std::string device = "hdd0:" + partition;
  const int rc = iomanX_mount("pfs0:", device.c_str(), readOnly ? kPfsMountReadOnly : 0, nullptr, 0);
  if (rc == 0) return 0;
  if (rc == -IO_ENOENT)
    std::fprintf(stderr, "kestrel hdd: %s: no such partition\n", partition.c_str());
  else if (rc == -IO_EINVAL)
    std::fprintf(stderr, "kestrel hdd: %s: not a file-system partition\n", partition.c_str());
  else if (rc == -IO_EIO)
    std::fprintf(stderr, "kestrel hdd: %s: no file system, or a damaged one (mkfs %s makes one; check %s tells more)\n",
                 partition.c_str(), partition.c_str(), partition.c_str());
  else
    Fail(partition, rc);
  return rc;
}

// "PART:/PATH" → partition and path ("/" when none is given; a bare "PART" is its root).
bool SplitTarget(const std::string& text, std::string* partition, std::string* path) {
  // The first colon splits the text, and a missing leading slash is added: "+APPS:dir/X.ELF" gives
  // "+APPS" and "/dir/X.ELF", and "+APPS:" gives "+APPS" and "/". Empty text, or text that begins
  // with the colon, names no partition and is refused.
  const size_t colon = text.find(':');
  if (colon == 0 || text.empty()) return false;
  *partition = text.substr(0, colon);
  *path = colon == std::string::npos ? "/" : text.substr(colon + 1);
  if (path->empty() || (*path)[0] != '/') *path = "/" + *path;
  return true;
}

std::string Device(const std::string& path) { return "pfs0:" + path; }

// Avoids a doubled slash at the root: "/" and "a" give "/a", while "/dir" and "a" give "/dir/a".
std::string Join(const std::string& folder, const std::string& name) {
  return folder.empty() || folder.back() == '/' ? folder + name : folder + "/" + name;
}

// Closing slashes are dropped first, so "/dir/X/" gives "X". The root "/" gives an empty name,
// which is why Dispatch puts the partition's name in its place for get.
std::string BaseName(const std::string& path) {
  std::string trimmed = path;
  while (trimmed.size() > 1 && trimmed.back() == '/') trimmed.pop_back();
  const size_t slash = trimmed.find_last_of('/');
  return slash == std::string::npos ? trimmed : trimmed.substr(slash + 1);
}

// Also false when the path cannot be looked up. PutTree then tries to make the folder, and the
// other callers go on to a driver call that reports the real reason.
bool IsFolder(const std::string& path) {
  iox_stat_t stat;
  return iomanX_getstat(Device(path).c_str(), &stat) == 0 && (stat.mode & FIO_S_IFMT) == FIO_S_IFDIR;
}

// Names the driver left out of the last listing because their inodes are damaged, one
// message each; their count.
int ReportSkipped(const std::string& command, const std::string& folder) {
  // The names lie one after another in the buffer, each ended by a NUL, so the loop steps from one
  // to the next by its length plus one.
  std::vector<char> names(64 * 1024);
  const int count = iomanX_devctl("pfs0:", kPfsDevctlSkipped, nullptr, 0, names.data(),
                                  static_cast<unsigned>(names.size()));
  const char* name = names.data();
  for (int i = 0; i < count; ++i, name += std::strlen(name) + 1)
    std::fprintf(stderr, "kestrel hdd: %s %s: its inode is damaged; left out (check tells more)\n",
                 command.c_str(), Join(folder, name).c_str());
  // A negative result is a failed query and counts as nothing left out.
  return count > 0 ? count : 0;
}

// Names in a folder of the partition, without "." and ".."; *skipped counts the entries
// left out (each reported) because their inodes are damaged.
int Entries(const std::string& command, const std::string& path, std::vector<iox_dirent_t>* entries, int* skipped) {
  // Returns 0 at the end of the folder, or the negative code of the open or of a failed read.
  // *skipped is set only once the folder has been opened, so callers start it at 0.
  const int fd = iomanX_dopen(Device(path).c_str());
  if (fd < 0) return fd;
  iomanX_devctl("pfs0:", kPfsDevctlSkipped, nullptr, 0, nullptr, 0);  // forget earlier listings
  iox_dirent_t entry;
  int rc;
  // The whole listing is collected before the caller acts on it, so RemoveTree deletes entries and
  // GetTree descends with no folder handle open.
  while ((rc = iomanX_dread(fd, &entry)) > 0)
    if (std::strcmp(entry.name, ".") != 0 && std::strcmp(entry.name, "..") != 0) entries->push_back(entry);
  iomanX_dclose(fd);
  *skipped = ReportSkipped(command, path);
  return rc;
}

// Only regular files are judged by the flag; a folder without it is not reported. PutTempPath uses
// the same test to recognise the leftover of an interrupted put.
bool NotClosed(const iox_stat_t& stat) {
  return (stat.mode & FIO_S_IFMT) == FIO_S_IFREG && !(stat.attr & kPfsAttrClosed);
}

int List(const std::string& path) {
  iox_stat_t stat;
  int rc = iomanX_getstat(Device(path).c_str(), &stat);
  if (rc < 0) return Fail("ls " + path, rc);
  std::vector<iox_dirent_t> entries;
  int skipped = 0;
  // A single file becomes a listing of one entry, so that it is printed by the same loop as a
  // folder's contents. Its name has to come from the path, as the looked-up data is only the stat.
  if ((stat.mode & FIO_S_IFMT) != FIO_S_IFDIR) {
    iox_dirent_t self{};
    self.stat = stat;
    std::snprintf(self.name, sizeof self.name, "%s", BaseName(path).c_str());
    entries.push_back(self);
  } else if ((rc = Entries("ls", path, &entries, &skipped)) < 0) {
    return Fail("ls " + path, rc);
  }
  for (const iox_dirent_t& e : entries) {
    // The size comes as two 32-bit halves, and the high one is widened before the shift so that
    // its bits are kept: hisize 1 and size 0 give 4294967296.
    const unsigned long long size = (static_cast<unsigned long long>(e.stat.hisize) << 32) | e.stat.size;
    std::printf("%c\t%llu\t%s\t%s%s\n", (e.stat.mode & FIO_S_IFMT) == FIO_S_IFDIR ? 'd' : '-', size,
                ConsoleStampText(e.stat.mtime).c_str(), ShownName(e.name).c_str(),
                NotClosed(e.stat) ? "\tnot closed: its size may be wrong" : "");
  }
  // The entries that could be read have been printed, but the status still tells a script that the
  // listing is not whole.
  return skipped > 0 ? 1 : 0;
}

// Copies a file out: into LOCAL.kestrel-part, which takes the name LOCAL only once the
// whole file is on the host's disk; an existing LOCAL is replaced only with `force`.
int GetFile(const std::string& path, const std::string& local, bool force, LocalCopies& copies) {
  if (!LocalCopyStarting(copies, local)) return 1;
  std::error_code error;
  // This holds even with --force, which replaces files and not folders.
  if (std::filesystem::is_directory(local, error)) {
    std::fprintf(stderr, "kestrel hdd: get: %s: a local folder of that name is in the way\n", local.c_str());
    return 1;
  }
  // symlink_status looks at the link itself, so a symbolic link whose target is gone still counts
  // as an existing file and is not replaced without --force.
  if (!force && std::filesystem::exists(std::filesystem::symlink_status(local, error))) {
    std::fprintf(stderr, "kestrel hdd: get: %s: the local file exists; add --force to replace it\n", local.c_str());
    return 1;
  }
  iox_stat_t stat;
  int rc = iomanX_getstat(Device(path).c_str(), &stat);
  // A failed lookup is carried over into fd, so the one test below reports both it and a failed
  // open.
  const int fd = rc < 0 ? rc : iomanX_open(Device(path).c_str(), FIO_O_RDONLY);
  if (fd < 0) return Fail("get " + path, fd);
  const std::string partial = LocalPartName(local);
  std::FILE* out = std::fopen(partial.c_str(), "wb");
  if (out == nullptr) {
    iomanX_close(fd);
    std::fprintf(stderr, "kestrel hdd: get: cannot write %s: %s\n", partial.c_str(), std::strerror(errno));
    return 1;
  }
  std::vector<char>& buffer = CopyBuffer();
  int got;
  unsigned long long total = 0;
  bool ok = true;
  // After a failed write `ok` stays false and nothing more is written, though the loop still reads
  // to the end. A negative `got` ends the loop as well and is told apart from the end of the file
  // below.
  while ((got = iomanX_read(fd, buffer.data(), static_cast<int>(buffer.size()))) > 0) {
    ok = ok && std::fwrite(buffer.data(), 1, static_cast<size_t>(got), out) == static_cast<size_t>(got);
    total += static_cast<unsigned long long>(got);
  }
  iomanX_close(fd);
  ok = ok && std::fflush(out) == 0;
  // Saved now because fclose and remove may change errno before the message is printed.
  int writeError = errno;
  ok = std::fclose(out) == 0 && ok;
  if (!ok || got < 0) std::remove(partial.c_str());  // no piece of the file stays behind
  // A read error is reported ahead of a write error when both happened.
  if (got < 0) return Fail("get " + path, got);
  if (!ok) {
    std::fprintf(stderr, "kestrel hdd: get: cannot write %s: %s\n", local.c_str(), std::strerror(writeError));
    return 1;
  }
  const unsigned long long size = (static_cast<unsigned long long>(stat.hisize) << 32) | stat.size;
  // A read that ends early without an error code would otherwise pass for a complete copy, so the
  // bytes read must equal the size looked up before the open.
  if (total != size) {
    std::remove(partial.c_str());
    std::fprintf(stderr, "kestrel hdd: get %s: read %llu of %llu bytes\n", path.c_str(), total, size);
    return 1;
  }
  return LocalCopyDone(copies, local, total) ? 0 : 1;
}

// A file goes straight to GetFile. For a folder the local one is made, or used as it is when
// already there, and its entries are copied in turn. A failed entry does not stop the others, but
// its 1 stays in the or-ed status.
int GetTree(const std::string& path, const std::string& local, bool force, LocalCopies& copies) {
  if (!IsFolder(path)) return GetFile(path, local, force, copies);
  std::error_code error;
  std::filesystem::create_directories(local, error);
  if (error) {
    std::fprintf(stderr, "kestrel hdd: get: cannot make the folder %s: %s\n", local.c_str(), error.message().c_str());
    return 1;
  }
  std::vector<iox_dirent_t> entries;
  int skipped = 0;
  const int rc = Entries("get", path, &entries, &skipped);
  if (rc < 0) return Fail("get " + path, rc);
  int status = skipped > 0 ? 1 : 0;  // a copy that leaves an entry out is not a whole copy
  for (const iox_dirent_t& e : entries)
    status |= GetTree(Join(path, e.name), (std::filesystem::path(local) / e.name).string(), force, copies);
  return status;
}

// The folder part of a path inside the partition ("/" for an entry of the root).
std::string FolderOf(const std::string& path) {
  // "/dir/X/" gives "/dir". For "/X" the only slash is at index 0, and cutting there would leave
  // an empty string, so "/" is returned instead.
  std::string trimmed = path;
  while (trimmed.size() > 1 && trimmed.back() == '/') trimmed.pop_back();
  const size_t slash = trimmed.find_last_of('/');
  return slash == std::string::npos || slash == 0 ? "/" : trimmed.substr(0, slash);
}

// A name beside `path` for the new contents while they are written: NAME.kestrel-part
// (cut to fit 255 bytes). A file of that name left open by an interrupted put is taken
// over; a complete one (a user's own) is left alone and a numbered name is tried.
bool PutTempPath(const std::string& path, std::string* temp) {
  const std::string folder = FolderOf(path);
  const std::string base = BaseName(path);
  for (int attempt = 0; attempt < 100; ++attempt) {
    // The suffix is 13 bytes long, so with a limit of 255 the first 242 bytes of the name are
    // kept; the numbered suffixes "1" to "99" leave 241 or 240.
    const std::string suffix = ".kestrel-part" + (attempt == 0 ? std::string() : std::to_string(attempt));
    const std::string name = base.substr(0, kPfsMaxName - suffix.size()) + suffix;
    *temp = Join(folder, name);
    iox_stat_t stat;
    if (iomanX_getstat(Device(*temp).c_str(), &stat) != 0 || NotClosed(stat)) return true;
  }
  // The first name and all 99 numbered ones are taken by complete files; PutFile reports this as
  // -IO_EEXIST.
  return false;
}

// Copies a local file in: under a name of its own first, which replaces `path` only once
// the copy is complete. A put that fails leaves an old file as it was, and no new one.
int PutFile(const std::string& local, const std::string& path) {
  std::FILE* in = std::fopen(local.c_str(), "rb");
  if (in == nullptr) {
    std::fprintf(stderr, "kestrel hdd: put: cannot read %s: %s\n", local.c_str(), std::strerror(errno));
    return 1;
  }
  std::string temp;
  iox_stat_t old;
  // Remembered from before the copy, for the hint about room that follows a full partition.
  const bool replacing = iomanX_getstat(Device(path).c_str(), &old) == 0;
  if (IsFolder(path) || !PutTempPath(path, &temp)) {
    std::fclose(in);
    return Fail("put " + path, IsFolder(path) ? -IO_EISDIR : -IO_EEXIST);
  }
  // Truncating matters when PutTempPath chose the leftover of an interrupted put, whose old bytes
  // could otherwise remain after shorter new contents.
  const int fd = iomanX_open(Device(temp).c_str(), FIO_O_WRONLY | FIO_O_CREAT | FIO_O_TRUNC);
  if (fd < 0) {
    std::fclose(in);
    return Fail("put " + path, fd);
  }
  std::vector<char>& buffer = CopyBuffer();
  size_t got;
  int rc = 0;
  // rc holds the last write's count or an error. A write that takes fewer bytes than asked is
  // turned into -IO_EIO, since going on would leave a gap in the copy.
  while (rc >= 0 && (got = std::fread(buffer.data(), 1, buffer.size(), in)) > 0) {
    rc = iomanX_write(fd, buffer.data(), static_cast<int>(got));
    if (rc >= 0 && static_cast<size_t>(rc) != got) rc = -IO_EIO;
  }
  const bool readError = std::ferror(in) != 0;
  std::fclose(in);
  // The close comes before the rename and its result counts too, so that contents the driver could
  // not finish do not replace the old file.
  const int closed = iomanX_close(fd);
  // For an empty local file no write takes place and rc is still 0, so an empty file is put in
  // place. A failed rename leaves its code in rc and is cleaned up like a failed write.
  if (rc >= 0 && closed >= 0 && !readError) rc = iomanX_rename(Device(temp).c_str(), Device(path).c_str());
  if (rc < 0 || closed < 0 || readError) {
    iomanX_remove(Device(temp).c_str());  // nothing half-copied stays behind
    // Only the local side failed here, so there is no driver code to explain and the message names
    // the local file.
    if (readError && rc >= 0 && closed >= 0) {
      std::fprintf(stderr, "kestrel hdd: put: cannot read %s: a read error part-way through\n", local.c_str());
      return 1;
    }
    const int code = rc < 0 ? rc : closed;
    Fail("put " + path, code);
    if (code == -IO_ENOSPC && replacing)
      std::fprintf(stderr, "kestrel hdd: put: the old %s stays until the new one is complete, so both must fit "
                           "(rm it first to make room)\n", path.c_str());
    return 1;
  }
  return 0;
}

// A file is copied with or without -r; only a folder needs it. As in GetTree, a failed entry does
// not stop the rest.
int PutTree(const std::string& local, const std::string& path, bool recursive) {
  std::error_code error;
  if (!std::filesystem::is_directory(local, error)) return PutFile(local, path);
  if (!recursive) {
    std::fprintf(stderr, "kestrel hdd: put: %s is a folder (use -r)\n", local.c_str());
    return 1;
  }
  // An existing folder is merged into: files of the same name are replaced and its other entries
  // stay.
  if (!IsFolder(path)) {
    const int rc = iomanX_mkdir(Device(path).c_str(), 0777);
    if (rc < 0) return Fail("mkdir " + path, rc);
  }
  int status = 0;
  for (const auto& item : std::filesystem::directory_iterator(local, error))
    status |= PutTree(item.path().string(), Join(path, item.path().filename().string()), true);
  return status;
}

// Works from the bottom up, because rmdir takes only an empty folder. Unlike the copies it stops
// at the first failure: what was removed before that is gone, and the folders above the failed
// entry stay. It does not check for the root folder; Dispatch does so beforehand.
int RemoveTree(const std::string& path) {
  if (!IsFolder(path)) {
    const int rc = iomanX_remove(Device(path).c_str());
    return rc < 0 ? Fail("rm " + path, rc) : 0;
  }
  std::vector<iox_dirent_t> entries;
  int skipped = 0;
  int rc = Entries("rm", path, &entries, &skipped);
  if (rc < 0) return Fail("rm " + path, rc);
  for (const iox_dirent_t& e : entries)
    if (RemoveTree(Join(path, e.name)) != 0) return 1;
  rc = iomanX_rmdir(Device(path).c_str());
  return rc < 0 ? Fail("rmdir " + path, rc) : 0;
}

// zones[0] is the free count and zones[1] the total. The counts are widened to 64 bits before
// multiplying: 1000000 zones of 8192 bytes make 8192000000, more than 32 bits hold.
int Df(const std::string& partition) {
  uint32_t zones[2] = {};
  const int free = iomanX_devctl("pfs0:", kPfsDevctlFreeZones, nullptr, 0, zones, sizeof zones);
  const int zoneSize = iomanX_devctl("pfs0:", kPfsDevctlZoneSize, nullptr, 0, nullptr, 0);
  if (free < 0 || zoneSize < 0) return Fail("df " + partition, free < 0 ? free : zoneSize);
  std::printf("zone size\t%d\ntotal zones\t%u\nfree zones\t%u\ntotal bytes\t%s\nfree bytes\t%s\n", zoneSize,
              zones[1], zones[0], BytesWithReadable(static_cast<uint64_t>(zones[1]) * zoneSize).c_str(),
              BytesWithReadable(static_cast<uint64_t>(zones[0]) * zoneSize).c_str());
  return 0;
}

// The check mounts the volume itself, to see the structures the driver keeps inside.
int Check(const std::string& partition) {
  // Once this is open, each way out of the function has to close it.
  PfsPartition open;
  int rc = PfsOpenPartition(("hdd0:" + partition).c_str(), false, &open);
  if (rc < 0) return Fail("check " + partition, rc);
  PfsVolume volume;
  rc = PfsMount(open.device, true, &volume);
  if (rc < 0) {
    // A volume that does not mount is a finding of the check, so it goes to standard output like
    // the other problems; Fail is kept for a check that could not be carried out.
    std::printf("superblock: no file system, or a damaged superblock\n");
    PfsClosePartition(&open);
    return 1;
  }
  std::vector<std::string> problems;
  PfsCheckSummary summary;
  rc = PfsCheckVolume(volume, &problems, &summary);
  PfsClosePartition(&open);
  if (rc < 0) return Fail("check " + partition, rc);
  for (const std::string& line : problems) std::printf("%s\n", ShownName(line).c_str());
  if (problems.empty())
    std::printf("clean: %llu files, %llu folders\n", static_cast<unsigned long long>(summary.files),
                static_cast<unsigned long long>(summary.folders));
  // Problems found give status 1, the same as a check that failed to run; the output tells the two
  // apart.
  return problems.empty() ? 0 : 1;
}

struct Arguments {
  bool recursive = false;
  bool force = false;
  std::vector<std::string> words;
};

// The two options count wherever they stand among the words, and other text that starts with a
// dash is kept as a word. A local file named "-r" has to be written "./-r".
Arguments Parse(int argc, char** argv) {
  Arguments parsed;
  for (int i = 0; i < argc; ++i) {
    if (std::strcmp(argv[i], "-r") == 0)
      parsed.recursive = true;
    else if (std::strcmp(argv[i], "--force") == 0)
      parsed.force = true;
    else
      parsed.words.push_back(argv[i]);
  }
  return parsed;
}

// Whether the path names the root folder (as "/", "/." or "/dir/.." do).
bool IsRoot(const std::string& path) {
  // Compares what the driver reports for the two paths instead of their spelling, so that no
  // roundabout way of writing the root gets past. A path that cannot be looked up is not taken for
  // the root.
  iox_stat_t stat, root;
  return iomanX_getstat(Device(path).c_str(), &stat) == 0 && iomanX_getstat(Device("/").c_str(), &root) == 0 &&
         stat.private_2 == root.private_2 && stat.private_3 == root.private_3;
}

// Whether the partition starts with a file-system superblock (sound or not).
bool HoldsFileSystem(const std::string& partition) {
  // Reads the superblock's sector directly instead of mounting, so a volume too damaged to mount
  // is still recognised by its magic number and mkfs asks for --force.
  PfsPartition open;
  if (PfsOpenPartition(("hdd0:" + partition).c_str(), false, &open) < 0) return false;
  uint8_t sector[kPfsSectorSize] = {};
  const int rc = open.device.transfer(open.device.context, 0, kPfsSuperSector, 1, sector, false);
  PfsClosePartition(&open);
  return rc == 0 && ApaGet32(sector) == kPfsMagic;
}

bool HasTarget(const std::string& word) { return word.find(':') != std::string::npos; }

}  // namespace

// Prints nothing and returns a negative code on failure, which the caller has to report; it
// replaces what is there without asking, as the --force test is in Dispatch.
int MakeHddFileSystem(const std::string& partition) {
  if (StartPfs() != 0) return -IO_EIO;
  return iomanX_format("pfs:", ("hdd0:" + partition).c_str(), nullptr, 0);
}

// Nothing is done between the mount and the unmount, so any growing takes place inside those two
// driver calls. The mount has to be a writable one. A partition without a file system gives 0, not
// an error.
int GrowHddFileSystem(const std::string& partition) {
  if (StartPfs() != 0) return -IO_EIO;
  const int rc = iomanX_mount("pfs0:", ("hdd0:" + partition).c_str(), 0, nullptr, 0);
  if (rc < 0) return rc == -IO_EIO ? 0 : rc;  // no file system to grow
  return iomanX_umount("pfs0:");
}

// For "ls" and "check" the number of arguments decides which part of the tool handles the command.
bool IsHddFilesCommand(const std::string& command, int argc, char** argv) {
  static const char* const kAlways[] = {"get", "put", "mkdir", "rm", "rmdir", "mv", "df", "mkfs"};
  for (const char* name : kAlways)
    if (command == name) return true;
  // "ls" and "check" without arguments are the partition table's.
  return (command == "ls" || command == "check") && argc >= 1 && argv != nullptr;
}

namespace {

// Returns 0, 1 for a failure or 2 for wrong usage. It leaves pfs0: mounted on every path that
// mounted it, as RunHddFilesCommand does the unmount.
int Dispatch(const std::string& command, int argc, char** argv) {
  const Arguments args = Parse(argc, argv);
  const std::vector<std::string>& w = args.words;
  std::string partition, path;
  if (command == "df" || command == "check" || command == "mkfs") {
    if (w.size() != 1) return Usage((command + " takes a partition name").c_str());
    partition = w[0];
    // Makes "+APPS:" mean the same as "+APPS" for the commands that take a whole partition.
    if (partition.back() == ':') partition.pop_back();
    if (command == "mkfs") {
      if (!args.force && HoldsFileSystem(partition)) {
        std::fprintf(stderr, "kestrel hdd: mkfs: %s already holds a file system; a new one loses every file "
                             "in it (add --force to make it anyway)\n", partition.c_str());
        return 1;
      }
      const int rc = MakeHddFileSystem(partition);
      return rc < 0 ? Fail("mkfs " + partition, rc) : 0;
    }
    if (command == "check") return Check(partition);
    return Mount(partition, true) != 0 ? 1 : Df(partition);
  }
  if (command == "put") {
    if (w.size() < 2 || !SplitTarget(w.back(), &partition, &path)) return Usage("put takes LOCAL... PART:/PATH");
    if (Mount(partition) != 0) return 1;
    // With several sources the target has to be a folder, even if none of that name exists yet;
    // otherwise each file would replace the one before it. With one source and no such folder, the
    // path is the new name itself.
    const bool intoFolder = IsFolder(path) || w.size() > 2;
    int status = 0;
    for (size_t i = 0; i + 1 < w.size(); ++i)
      status |= PutTree(w[i], intoFolder ? Join(path, BaseName(w[i])) : path, args.recursive);
    return status;
  }
  if (command == "mv") {
    std::string otherPartition, target;
    if (w.size() != 2 || !SplitTarget(w[0], &partition, &path) || !SplitTarget(w[1], &otherPartition, &target))
      return Usage("mv takes PART:/A PART:/B");
    if (otherPartition != partition) return Usage("mv works within one partition");
    if (Mount(partition) != 0) return 1;
    // Moving "/a" onto an existing folder "/dir" makes it "/dir/a"; otherwise the target is the
    // new name.
    if (IsFolder(target)) target = Join(target, BaseName(path));
    const int rc = iomanX_rename(Device(path).c_str(), Device(target).c_str());
    return rc < 0 ? Fail("mv " + path, rc) : 0;
  }
  // A second word with a colon in it is not taken as a local name, so a get from one partition to
  // another ends in the usage message.
  const bool local = command == "get" && w.size() == 2 && !HasTarget(w[1]);
  if (!(w.size() == 1 || local) || !SplitTarget(w[0], &partition, &path))
    return Usage((command + " takes PART:/PATH" + (command == "get" ? " [LOCAL]" : "")).c_str());
  // Looking (ls, get) changes nothing on the disk.
  if (Mount(partition, command == "ls" || command == "get") != 0) return 1;
  if (command == "ls") return List(path);
  if (command == "mkdir") {
    const int rc = iomanX_mkdir(Device(path).c_str(), 0777);
    return rc < 0 ? Fail("mkdir " + path, rc) : 0;
  }
  if (command == "rmdir") {
    const int rc = iomanX_rmdir(Device(path).c_str());
    return rc < 0 ? Fail("rmdir " + path, rc) : 0;
  }
  if (command == "rm") {
    // Tested before the root check, so a plain rm of the root folder gets the same answer as one
    // of any other folder.
    if (IsFolder(path) && !args.recursive) return Fail("rm " + path, -IO_EISDIR);
    // Needed before RemoveTree, which empties a folder before it tries to remove it and would
    // delete the root's contents first.
    if (IsRoot(path)) {
      std::fprintf(stderr, "kestrel hdd: rm %s:%s: the root folder cannot be removed (rm -r %s:/NAME removes "
                           "one folder)\n", partition.c_str(), path.c_str(), partition.c_str());
      return 1;
    }
    return RemoveTree(path);
  }
  // get: into LOCAL, or into a local folder under the file's own name.
  if (IsFolder(path) && !args.recursive) return Fail("get " + path, -IO_EISDIR);
  // The root has no name of its own, so a copy of a whole partition is named after the partition.
  const std::string name = path == "/" ? partition : BaseName(path);
  std::string destination = local ? w[1] : name;
  std::error_code error;
  // With an existing local folder "out", the file "/dir/X.ELF" goes to "out/X.ELF".
  if (std::filesystem::is_directory(destination, error)) destination = (std::filesystem::path(destination) / name).string();
  LocalCopies copies;
  const int status = GetTree(path, destination, args.force, copies);
  // A failure while finishing the copies gives 1 even if each single copy reported success.
  return FinishLocalCopies(copies) ? status : 1;
}

}  // namespace

int RunHddFilesCommand(const std::string& command, int argc, char** argv) {
  const int status = Dispatch(command, argc, argv);
  // What is still pending reaches the disk here.
  const int rc = iomanX_umount("pfs0:");
  // Commands such as check, or a wrongly written one, get here without a mount, so -IO_ENODEV is
  // no failure. Any other unmount error overrides a success, because the changes may not have
  // reached the disk.
  if (rc < 0 && rc != -IO_ENODEV) return Fail("unmount", rc);
  return status;
}

// For callers outside this command set: on success pfs0: stays mounted, and this function does not
// unmount it.
int MountHddPartition(const std::string& partition, bool readOnly) { return Mount(partition, readOnly); }
