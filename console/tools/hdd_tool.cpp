// `kestrel hdd IMAGE COMMAND [ARGS]`: the disk command line. It attaches the image to the
// ATA stand-in, starts the partition driver on it through the IOP model and works through
// the "hdd0:" device, so that what it writes is exactly what the console's driver writes.
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "console/devices/ata_disk.h"
#include "console/devices/image_lock.h"
#include "console/frontend/subcommands.h"
#include "console/tools/hdd_files.h"
#include "console/tools/hdd_games.h"
#include "console/tools/hdd_large_partition.h"
#include "console/tools/image_open_error.h"
#include "console/tools/iop_module_start.h"
#include "console/tools/shared_option.h"
#include "console/tools/tool_text.h"
#include "iop/apadisk/apa_cache.h"
#include "iop/pfs/pfs_driver.h"
#include "iop/apadisk/apa_check.h"
#include "iop/apadisk/apa_header.h"
#include "iop/apadisk/apadisk.h"
#include "iop/platform/atad.h"
#include "iop/platform/iomanx.h"
#include "main/browser/listing/shown_name.h"

namespace {

const char kUsage[] =
    "Usage: kestrel hdd IMAGE COMMAND [ARGS]\n"
    "\n"
    "Works on a raw disk image with APA partitions, through the same partition driver\n"
    "the console model runs. Sizes are binary: K, M, G and T are 1024, 1024^2, 1024^3\n"
    "and 1024^4 bytes (40G is 40 GiB, 128M is 128 MiB) in every command. A partition\n"
    "name holds 1 to 31 characters (its header keeps 32 bytes with the closing NUL).\n"
    "\n"
    "Commands:\n"
    "  create SIZE        create IMAGE as an unformatted sparse file of SIZE bytes\n"
    "                     (a size without a suffix is in bytes); nothing is left\n"
    "                     behind when it fails\n"
    "  format [--force]   write a new partition table (__mbr, __net, __system,\n"
    "                     __sysconf, __common); every partition is lost, so a\n"
    "                     formatted disk is only formatted again with --force\n"
    "  info               total sectors, maximum partition size, format version, status\n"
    "                     (0 ready, 1 not formatted or not clean, 2 locked, 3 no disk)\n"
    "  ls                 one partition per line, tab-separated: name, type (0xNNNN),\n"
    "                     flags (1: sub-partition), start sector, length in sectors,\n"
    "                     number of sub-partitions, size (128 MiB); free space is\n"
    "                     listed as __empty\n"
    "  mkpart NAME SIZE   create a partition with an empty file system; SIZE is 128M,\n"
    "                     256M, 512M, 1G, 2G, 4G, 8G, 16G or 32G; above the disk's\n"
    "                     maximum partition size it is a main partition of that size\n"
    "                     with sub-partitions (info names the largest size that fits)\n"
    "  rmpart NAME        remove a partition and its sub-partitions\n"
    "  rename OLD NEW     give a partition a new name\n"
    "  expand NAME SIZE   add a sub-partition of SIZE (as for mkpart) to a partition\n"
    "                     (its file system grows into it)\n"
      "  check              report broken links, bad checksums, overlaps, misaligned\n"
    "                     partitions and unfinished journal writes, one per line,\n"
    "                     without changing anything\n"
    "\n"
    "The image is locked while a command runs (shared by commands that only read,\n"
    "whole for the others); a command on an image another program uses (the\n"
    "console, another command) stops with a message. --shared lets a command that\n"
    "only reads look at it anyway; what it shows may then be changing.\n";

// Closes the help, after the commands on files.
const char kExitStatus[] =
    "\n"
    "Exit status: 0 success (check: a clean disk or file system), 1 failure (the\n"
    "message says what went wrong; check: problems found), 2 wrong command or\n"
    "arguments.\n";

const char kTryHelp[] = "Try 'kestrel hdd --help'.\n";

// The longest partition name: the header's 32-byte id with its closing NUL.
constexpr size_t kPartitionNameMax = 31;


int Devctl(int cmd);

// The disk's state as devctl reports it (0 ready, 1 not formatted or not clean, 2
// locked, 3 no disk), in words.
const char* DiskStatusText(int status) {
  switch (status) {
    case 0: return "ready";
    case 1: return "not formatted, or its partition table is damaged (format writes a new one; check tells which)";
    case 2: return "locked";
    case 3: return "no disk";
    default: return "unknown";
  }
}

int Fail(const char* what, int code) {
  std::string reason;
  switch (-code) {
    case IO_ENOENT: reason = "no such partition"; break;
    case IO_EIO: reason = "disk error or damaged partition table"; break;
    case IO_ENXIO: reason = "no such unit"; break;
    case IO_ENOMEM: reason = "out of header buffers"; break;
    case IO_EACCES: reason = "not allowed (system partition or read-only)"; break;
    case IO_EBUSY: reason = "partition in use"; break;
    case IO_EEXIST: reason = "a partition of that name exists"; break;
    case IO_ENODEV: reason = std::string("the disk is ") + DiskStatusText(Devctl(kApaDevctlStatus)); break;
    case IO_EINVAL: reason = "invalid name or size"; break;
    case IO_EFBIG: reason = "already 64 sub-partitions"; break;
    case IO_ENOSPC: reason = "no room left on the disk"; break;
    case IO_EROFS: reason = "the image is read-only"; break;
    default: reason = FileErrorReason(code); break;
  }
  std::fprintf(stderr, "kestrel hdd: %s: %s\n", what, reason.c_str());
  return 1;
}

// "40G" and the like: binary multiples, as everywhere in the tool; 0 for no size.
unsigned long long ParseBytes(const char* text) {
  // strtoull would accept leading blanks and a sign, and "-1" would come back as a huge number.
  // Asking for a digit first refuses both.
  if (*text < '0' || *text > '9') return 0;
  char* end = nullptr;
  const unsigned long long number = std::strtoull(text, &end, 10);
  if (end == text) return 0;
  unsigned long long scale = 1;
  if (*end != '\0') {
    const char* suffixes = "KMGT";
    const char* found = std::strchr(suffixes, *end & ~0x20);
    if (found == nullptr || end[1] != '\0') return 0;
    // One factor of 1024 for each letter up to the one found: G is third in "KMGT", so 40G becomes
    // 40 * 1024^3 = 42949672960.
    for (const char* s = suffixes; s <= found; ++s) scale *= 1024;
  }
  // Dividing the limit instead of multiplying the number finds an overflow before it happens, and
  // 0 then means "no size" to the caller. A plain number too long for 64 bits is held at the
  // maximum by strtoull, and create refuses that as too many sectors.
  return number > ~0ull / scale ? 0 : number * scale;
}

// Refuses a partition name the header cannot hold; true when it fits.
bool PartitionNameFits(const char* command, const char* name) {
  const size_t length = std::strlen(name);
  if (length >= 1 && length <= kPartitionNameMax) return true;
  std::fprintf(stderr, "kestrel hdd: %s: \"%s\" has %zu characters; a partition name holds 1 to %zu\n",
               command, name, length, kPartitionNameMax);
  return false;
}

// The answer is the return value itself, as no buffers are passed. Callers that ask for sector
// counts cast it to uint32_t, because a disk of 1 TiB or more has at least 2^31 sectors, which an
// int shows as negative.
int Devctl(int cmd) { return iomanX_devctl("hdd0:", cmd, nullptr, 0, nullptr, 0); }

// "1 GiB", "37.3 GiB", "128 MiB".
std::string SizeInUnits(uint64_t sectors) { return ReadableSize(sectors * 512); }

// The system partitions a format writes end at 2 GiB (__common, 1 GiB, from 1 GiB on).
constexpr uint32_t kFormatSectors = 0x400000;

std::string PartitionPath(const char* name) { return std::string("hdd0:") + name; }

int List() {
  const int fd = iomanX_dopen("hdd0:");
  if (fd < 0) return Fail("ls", fd);
  iox_dirent_t entry;
  int rc;
  while ((rc = iomanX_dread(fd, &entry)) > 0) {
    const iox_stat_t& s = entry.stat;
    const unsigned long long length =
        (static_cast<unsigned long long>(s.hisize) << 23) | (s.size >> 9);
    const bool sub = (s.attr & kApaFlagSub) != 0;
    std::printf("%s\t0x%04X\t%u\t%u\t%llu\t%u\t%s\n", ShownName(entry.name).c_str(), s.mode, s.attr, s.private_5, length,
                sub ? 0u : s.private_0, SizeInUnits(length).c_str());
  }
  iomanX_dclose(fd);
  return rc < 0 ? Fail("ls", rc) : 0;
}

int Check() {
  const ata_devinfo_t* info = sceAtaInit(0);
  ApaDisk disk;
  disk.unit = 0;
  disk.totalSectors = info != nullptr ? info->total_sectors : 0;
  disk.maxPartitionSize = ApaMaxPartitionSize(disk.totalSectors);
  std::vector<std::string> problems, unused;
  ApaCheckDisk(disk, problems, &unused);
  for (const std::string& line : problems) std::printf("%s\n", line.c_str());
  for (const std::string& line : unused) std::printf("%s\n", line.c_str());
  if (problems.empty()) std::printf("clean\n");
  return problems.empty() ? 0 : 1;
}

int MakePartition(const char* name, const char* size) {
  if (!PartitionNameFits("mkpart", name)) return 2;
  const uint32_t sectors = ApaSizeFromName(size);
  if (sectors == 0) {
    std::fprintf(stderr, "kestrel hdd: mkpart: %s is not a partition size (128M, 256M, 512M, 1G, 2G, 4G, "
                         "8G, 16G or 32G)\n", size);
    return 2;
  }
  const uint32_t maximum = static_cast<uint32_t>(Devctl(kApaDevctlMaxSectors));
  const uint32_t total = static_cast<uint32_t>(Devctl(kApaDevctlTotalSectors));
  if (sectors > total) {
    std::fprintf(stderr, "kestrel hdd: mkpart: %s is larger than the whole disk (%u sectors, %s)\n", size,
                 total, SizeInUnits(total).c_str());
    return 1;
  }
  iox_stat_t stat;
  if (iomanX_getstat(PartitionPath(name).c_str(), &stat) == 0) return Fail("mkpart", -IO_EEXIST);
  if (sectors > maximum) {  // a main partition of the maximum size and sub-partitions
    const int made = CreateSplitPartition(name, sectors, maximum);
    if (made < 0) return Fail("mkpart", made);
    const int formatted = MakeHddFileSystem(name);
    return formatted < 0 ? Fail("mkpart: file system", formatted) : 0;
  }
  const std::string path = PartitionPath(name) + "," + size;
  const int fd = iomanX_open(path.c_str(), FIO_O_RDWR | FIO_O_CREAT);
  if (fd < 0) return Fail("mkpart", fd);
  iomanX_close(fd);
  const int formatted = MakeHddFileSystem(name);
  return formatted < 0 ? Fail("mkpart: file system", formatted) : 0;
}

int Expand(const char* name, const char* size) {
  const int fd = iomanX_open(PartitionPath(name).c_str(), FIO_O_RDWR);
  if (fd < 0) return Fail("expand", fd);
  // The size goes over as text with its closing NUL, so "128M" is 5 bytes. It is not checked here
  // first: a size the driver refuses comes back as an error code and exits with 1, where mkpart
  // exits with 2.
  const int rc = iomanX_ioctl2(fd, kApaIoctl2AddSub, const_cast<char*>(size),
                               static_cast<unsigned>(std::strlen(size) + 1), nullptr, 0);
  iomanX_close(fd);
  if (rc < 0) return Fail("expand", rc);
  const int grown = GrowHddFileSystem(name);  // the file system takes in the new sub
  return grown < 0 ? Fail("expand: file system", grown) : 0;
}

int RunDiskCommand(const std::string& image, const std::string& command, int argc, char** argv);

// Whether the command was given `count` arguments; a message when not.
bool TakesArguments(const std::string& command, int argc, int count) {
  if (argc == count) return true;
  std::fprintf(stderr, "kestrel hdd: %s takes %d argument%s\n%s", command.c_str(), count, count == 1 ? "" : "s",
               kTryHelp);
  return false;
}

// A command that wrote succeeds only once the image has reached the host's disk.
// What a failed command did write is flushed too.
int Flushed(int status, bool readOnly) {
  if (readOnly) return status;
  if (sceAtaFlushCache(0) == 0) return status;
  std::fprintf(stderr, "kestrel hdd: the image could not be flushed to the host's disk (fdatasync failed); "
                       "the change may not have reached it\n");
  return status != 0 ? status : 1;
}

int Run(const std::string& image, const std::string& command, int argc, char** argv, bool shared) {
  auto need = [&](int count) { return TakesArguments(command, argc, count); };
  if (command == "create") {
    if (!need(1)) return 2;
    const unsigned long long bytes = ParseBytes(argv[0]);
    if (bytes < 512) {
      std::fprintf(stderr, "kestrel hdd: create: \"%s\" is not a size (a number of bytes, at least 512, "
                           "with K, M, G or T for binary multiples)\n", argv[0]);
      return 2;
    }
    if (bytes / 512 > 0xFFFFFFFFull) {
      std::fprintf(stderr, "kestrel hdd: create: %s is larger than a disk can be (sector numbers are "
                           "32-bit: at most 4294967295 sectors, just under 2T)\n", argv[0]);
      return 2;
    }
    struct stat existing;
    if (stat(image.c_str(), &existing) == 0) {
      std::fprintf(stderr, "kestrel hdd: create: %s exists; remove it first\n", image.c_str());
      return 1;
    }
    if (AtaCreateImage(image, bytes) != 0) {
      const int error = errno;
      std::remove(image.c_str());  // no unusable image stays behind
      std::fprintf(stderr, "kestrel hdd: create: cannot create %s: %s\n", image.c_str(), std::strerror(error));
      return 1;
    }
    return 0;
  }
  static const char* const kCommands[] = {"format", "info", "ls", "mkpart", "rmpart",
                                          "rename", "expand", "check"};
  bool known = IsHddFilesCommand(command, argc, argv) || IsHddGamesCommand(command);
  for (const char* name : kCommands) known = known || command == name;
  if (!known) {
    std::fprintf(stderr, "kestrel hdd: unknown command \"%s\"\n%s", command.c_str(), kTryHelp);
    return 2;
  }
  // Commands that only read open the image read-only, so they work on read-only files.
  const bool readOnly = command == "info" || command == "ls" || command == "check" ||
                        command == "get" || command == "df" || IsHddGamesReadOnly(command);
  if (shared && !readOnly) {
    std::fprintf(stderr, "kestrel hdd: --shared is only for commands that only read\n%s", kTryHelp);
    return 2;
  }
  const int attached = AtaAttachImage(0, image, readOnly, !shared);
  if (attached == -IO_EBUSY) {
    std::fprintf(stderr, "kestrel hdd: %s\n", ImageInUseMessage(image).c_str());
    return 1;
  }
  if (shared) std::fprintf(stderr, "kestrel hdd: %s\n", ImageSharedWarning(image).c_str());
  if (attached != 0) {
    std::fprintf(stderr, "kestrel hdd: cannot open the image %s: %s\n", image.c_str(),
                 ImageOpenReason(attached));
    return 1;
  }
  if (command == "check" && !IsHddFilesCommand(command, argc, argv)) return need(0) ? Check() : 2;
  // The tool's header cache holds the whole table (the console's own start-up keeps 20
  // buffers), so a change does not reread every header of a large disk.
  const std::string buffers = std::to_string(kApaMaxCacheBuffers);
  std::vector<std::string> driverArgs = {"-o", "4", "-n", buffers};
  if (readOnly) driverArgs.push_back("-r");  // a pending journal is replayed in memory only
  if (StartIopModule("atad_driver", {}) != 0 || StartIopModule("hdd_driver", driverArgs) != 0) {
    // An image too short for the journal header leaves the driver nothing to start on.
    struct stat info {};
    const unsigned long long needed = (kApaJournalSector + 1) * 512ull;
    if (::stat(image.c_str(), &info) == 0 && static_cast<unsigned long long>(info.st_size) < needed)
      std::fprintf(stderr, "kestrel hdd: %s is too small for a disk (%lld bytes; the partition table "
                           "needs at least %llu)\n", image.c_str(), static_cast<long long>(info.st_size), needed);
    else
      std::fprintf(stderr, "kestrel hdd: the partition driver did not start\n");
    return 1;
  }
  if (ApaOverlayHeld(0))
    std::fprintf(stderr, "kestrel hdd: note: a change to the partition table was interrupted; it is shown "
                         "completed here, and the next command that writes to %s completes it on the disk\n",
                 image.c_str());
  PfsFollowPartitions();  // a format makes file systems on the system partitions
  if (IsHddFilesCommand(command, argc, argv)) return Flushed(RunHddFilesCommand(command, argc, argv), readOnly);
  if (IsHddGamesCommand(command)) return Flushed(RunHddGamesCommand(command, argc, argv), readOnly);
  return Flushed(RunDiskCommand(image, command, argc, argv), readOnly);
}

// The disk commands that need the partition driver.
int RunDiskCommand(const std::string& image, const std::string& command, int argc, char** argv) {
  auto need = [&](int count) { return TakesArguments(command, argc, count); };
  if (command == "format") {
    const bool force = argc == 1 && std::strcmp(argv[0], "--force") == 0;
    if (!force && !need(0)) return 2;
    if (!force && Devctl(kApaDevctlStatus) == kApaStatusReady) {
      std::fprintf(stderr, "kestrel hdd: format: %s already holds a formatted disk; formatting loses every "
                           "partition on it (add --force to format anyway)\n", image.c_str());
      return 1;
    }
    if (static_cast<uint32_t>(Devctl(kApaDevctlTotalSectors)) < kFormatSectors) {
      std::fprintf(stderr, "kestrel hdd: format: the disk is too small for the system partitions "
                           "(they need %u sectors, %s)\n", kFormatSectors, SizeInUnits(kFormatSectors).c_str());
      return 1;
    }
    const int rc = iomanX_format("hdd0:", nullptr, nullptr, 0);
    return rc < 0 ? Fail("format", rc) : 0;
  }
  if (command == "info") {
    if (!need(0)) return 2;
    const uint32_t total = static_cast<uint32_t>(Devctl(kApaDevctlTotalSectors));
    const uint32_t maximum = static_cast<uint32_t>(Devctl(kApaDevctlMaxSectors));
    std::printf("total sectors\t%u (%s)\n", total, SizeInUnits(total).c_str());
    std::printf("maximum partition size\t%u (%s)\n", maximum, SizeInUnits(maximum).c_str());
    if (total < kFormatSectors)
      std::printf("note\tthe disk is too small for the system partitions (%u sectors, %s)\n",
                  kFormatSectors, SizeInUnits(kFormatSectors).c_str());
    if (Devctl(kApaDevctlStatus) == kApaStatusReady) {
      const std::string largest = LargestFittingSize(total, maximum);
      std::printf("largest new partition\t%s\n", largest.empty() ? "none (the disk is full)" : largest.c_str());
    }
    std::printf("format version\t%d\n", Devctl(kApaDevctlFormatVersion));
    const int status = Devctl(kApaDevctlStatus);
    std::printf("status\t%d (%s)\n", status, DiskStatusText(status));
    return 0;
  }
  if (command == "ls") return need(0) ? List() : 2;
  if (command == "mkpart") return need(2) ? MakePartition(argv[0], argv[1]) : 2;
  if (command == "rmpart") {
    if (!need(1)) return 2;
    const int rc = iomanX_remove(PartitionPath(argv[0]).c_str());
    return rc < 0 ? Fail("rmpart", rc) : 0;
  }
  if (command == "rename") {
    if (!need(2)) return 2;
    if (!PartitionNameFits("rename", argv[1])) return 2;
    const int rc = iomanX_rename(PartitionPath(argv[0]).c_str(), PartitionPath(argv[1]).c_str());
    return rc < 0 ? Fail("rename", rc) : 0;
  }
  return need(2) ? Expand(argv[0], argv[1]) : 2;
}

}  // namespace

int HddToolMain(int argc, char** argv) {
  if (argc >= 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
    std::fputs(kUsage, stdout);
    std::fputs(kHddGamesUsage, stdout);
    std::fputs(kHddFilesUsage, stdout);
    std::fputs(kExitStatus, stdout);
    return 0;
  }
  if (argc < 3) {
    std::fprintf(stderr, "kestrel hdd: needs an image and a command\n%s", kTryHelp);
    return 2;
  }
  std::vector<std::string> words(argv + 1, argv + argc);
  const bool shared = TakeSharedOption(&words);
  if (words.size() < 2) {
    std::fprintf(stderr, "kestrel hdd: needs an image and a command\n%s", kTryHelp);
    return 2;
  }
  std::vector<char*> rest;
  for (std::string& word : words) rest.push_back(word.data());
  rest.push_back(nullptr);
  const int rc = Run(words[0], words[1], static_cast<int>(words.size()) - 2, rest.data() + 2, shared);
  DelDrv("hdd");
  AtaPowerOff();
  return rc;
}
