/*
 * Installs, extracts, removes, lists and retitles games on the disk image. RunHddGamesCommand
 * hands the arguments to one function per command, which looks the game up in a fresh listing,
 * does its work and returns the exit status: 0, 1 for a failure or 2 for wrong usage. Install
 * checks names, titles and sizes before WriteGame touches the disk, and the run table in the game
 * header, built there from the allocated parts, is what Extract later follows to put the image
 * back together. Most changes go through the partition driver, while Extract reads the disk image
 * file directly.
 */
#include "console/tools/hdd_games.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

#include "console/devices/ata_disk.h"
#include "console/tools/game_iso.h"
#include "console/tools/game_reserved_area.h"
#include "console/tools/hdd_game_list.h"
#include "console/tools/iop_module_start.h"
#include "console/tools/sparse_copy.h"
#include "console/tools/transfer_progress.h"
#include "iop/apadisk/apa_chain.h"
#include "iop/apadisk/apa_driver.h"
#include "iop/apadisk/apa_partition_set.h"
#include "iop/gameinfo/game_layout.h"
#include "iop/gameinfo/game_list.h"
#include "iop/gameinfo/gameinfo.h"
#include "iop/platform/iomanx.h"
#include "main/browser/listing/shown_name.h"
#include "main/hddman/game_info_client.h"

const char kHddGamesUsage[] =
    "  install ISO [TITLE] [--cd|--dvd]\n"
    "                     install a PS2 disc image as a game: the start-up file comes\n"
    "                     from the BOOT2 line of its SYSTEM.CNF, the title (at most 64\n"
    "                     bytes) defaults to the start-up file's name, the media to DVD\n"
    "                     for a dual-layer image or one larger than a CD, else CD. The\n"
    "                     partition is named PP.<start-up>..<TITLE> and holds the image in\n"
    "                     a main partition and sub-partitions; it appears only once the\n"
    "                     whole image is on the disk\n"
    "  extract GAME OUT.iso [--force]\n"
    "                     write an installed game's image back to OUT.iso (GAME is a\n"
    "                     partition name or a title); an existing OUT.iso is kept unless\n"
    "                     --force is given\n"
    "  uninstall GAME     remove an installed game (partition name or title)\n"
    "  games              one installed game per line, tab-separated: partition name,\n"
    "                     title, start-up file, DVD or CD, size in MiB (partitions of\n"
    "                     type 0x1337 that hold a game header)\n"
    "  retitle NAME TITLE give the game in partition NAME a new title (at most 64\n"
    "                     bytes; it may be empty)\n";

namespace {

constexpr size_t kCopySectors = 8192;  // 4 MiB a transfer
// 80 minutes of 60 seconds with 75 sectors each make 360000 sectors.
constexpr uint64_t kCdLargestBytes = 360000ull * kIsoSectorSize;  // an 80-minute CD

// Returns the status it is given, so a caller can report and leave in one statement; 2 is passed
// for wrong arguments.
int Problem(const char* command, const std::string& text, int status = 1) {
  std::fprintf(stderr, "kestrel hdd: %s: %s\n", command, text.c_str());
  return status;
}

// Takes the driver's negative code as it comes. The text for "no space" is also compared in
// Install, which adds the size needed to it.
const char* DriverReason(int code) {
  switch (-code) {
    case IO_ENOENT: return "no such partition";
    case IO_EIO: return "disk error or damaged partition table";
    case IO_ENOMEM: return "the change needs more partition headers than one journal write holds";
    case IO_EACCES: return "not allowed (system partition or read-only)";
    case IO_EBUSY: return "partition in use";
    case IO_ENODEV: return "disk not ready (not formatted?)";
    case IO_ENOSPC: return "not enough free space on the disk";
    case IO_EROFS: return "the image is read-only";
    default: return "the partition driver refused the request";
  }
}

// The exit status is 1 whatever the code; the code itself appears in the message.
int DriverProblem(const char* command, int code) {
  std::fprintf(stderr, "kestrel hdd: %s: %s (%d)\n", command, DriverReason(code), code);
  return 1;
}

// Rounds up, with 2048 sectors to a MiB: 2048 sectors give 1 MiB, 2049 give 2 MiB.
std::string Mib(uint64_t sectors) { return std::to_string((sectors + 2047) / 2048) + " MiB"; }

// A title the header and the icon text can hold: at most 64 bytes, no control characters.
bool TitleFits(const std::string& title) {
  // The limit counts bytes, not characters, so a title in UTF-8 may hold fewer than 64 letters. An
  // empty title passes.
  if (title.size() > kGameTitleStored) return false;
  // The bytes must be unsigned here: as signed values, those of 0x80 and up would be negative and
  // fail the test below 0x20.
  for (unsigned char c : title)
    if (c < 0x20 || c == 0x7F) return false;
  return true;
}

// Reads `length` bytes at `offset` of the image; false on a short read.
bool ReadImage(int fd, uint64_t offset, uint8_t* bytes, size_t length) {
  // pread may return less than asked, so the rest is asked for again. End of file and an error
  // both count as a failure.
  size_t done = 0;
  while (done < length) {
    const ssize_t got = pread(fd, bytes + done, length - done, static_cast<off_t>(offset + done));
    if (got <= 0) return false;
    done += static_cast<size_t>(got);
  }
  return true;
}

// What Install works out and WriteGame carries out. Install leaves fields.runs empty, because the
// runs depend on where the parts land, which is known only after allocation.
struct InstallPlan {
  std::string isoPath, title, name;
  GameIso iso;
  GameHeaderFields fields;
  std::vector<uint32_t> sizes;
  uint64_t dataSectors = 0;
};

// Copies the image into the parts along the run table.
int CopyImageIn(int fd, const ApaDisk& disk, const std::vector<GameRun>& runs, TransferProgress& progress,
                std::string* problem) {
  std::vector<uint8_t> buffer(kCopySectors * kApaSectorSize);
  // The position in the image carries on from one run to the next: the image is continuous while
  // its runs may lie apart on the disk.
  uint64_t offset = 0;
  for (const GameRun& run : runs) {
    // A run's start counts units of 256 sectors and its length units of 256 bytes, half a sector.
    // Start 0x1000 is sector 0x100000, and length 20000 is 10000 sectors.
    const uint64_t first = static_cast<uint64_t>(run.start) << 8;
    const uint64_t sectors = run.length / 2;
    for (uint64_t done = 0; done < sectors;) {
      // The last transfer of a run is cut to what is left: 10000 sectors go as 8192 and then 1808.
      const uint64_t count = sectors - done < kCopySectors ? sectors - done : kCopySectors;
      const size_t bytes = static_cast<size_t>(count * kApaSectorSize);
      if (!ReadImage(fd, offset, buffer.data(), bytes)) {
        *problem = "cannot read the image at byte " + std::to_string(offset);
        return -IO_EIO;
      }
      if (ApaWriteSectors(disk, static_cast<uint32_t>(first + done), static_cast<uint32_t>(count), buffer.data()) != 0) {
        *problem = "cannot write the disk image at sector " + std::to_string(first + done) +
                   " (is the host file system full?); nothing was installed";
        return -IO_EIO;
      }
      done += count;
      offset += bytes;
      AdvanceProgress(progress, bytes);
    }
  }
  return 0;
}

// Allocates the parts, writes the image, the reserved area and the game header, makes
// them durable, and only then commits the new partitions in one journal write: an
// interrupted install leaves the chain as it was, with the copied bytes in free space.
int WriteGame(InstallPlan& plan, std::string* problem) {
  // The image is opened before the guard is taken and space is allocated, so a wrong path fails
  // without touching the disk.
  const int fd = open(plan.isoPath.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    *problem = "cannot open " + plan.isoPath + ": " + std::strerror(errno);
    return 1;
  }
  TransferProgress progress = StartProgress("install", plan.iso.bytes);
  int rc;
  {
    // The guard lives to the end of this block, so it covers allocation, copy and commit as one
    // step. The cleanup below runs after it is gone.
    ApaSemaphoreGuard guard;
    ApaDisk* disk = ApaReadyDisk(0);
    if (disk == nullptr) {
      rc = -IO_ENODEV;
    } else {
      // A nonzero result from the function passed here stands for failure. The steps inside must
      // keep their order: allocate, copy, write the header, flush.
      rc = ApaChangeAndFlush(ApaDriverState().cache, *disk, [&](ApaHeld& held) {
        std::vector<uint32_t> starts;
        int step = ApaAllocateSetInCache(held, *disk, plan.name.c_str(), kGamePartitionType, plan.sizes, &starts);
        if (step != 0) return step;
        // The copy and the header use this same table, so the header describes exactly where the
        // data went.
        plan.fields.runs = GameRuns(starts, plan.sizes, plan.dataSectors);
        step = CopyImageIn(fd, *disk, plan.fields.runs, progress, problem);
        if (step != 0) return step;
        // Built after the runs are filled in, since the header bytes include them; it goes into
        // the first part, at its reserved sectors.
        const std::vector<uint8_t> area = GameReservedArea(plan.title, GameHeaderBytes(plan.fields));
        if (ApaWriteSectors(*disk, starts[0] + kGameReservedFirstSector, kGameReservedSectors, area.data()) != 0) {
          *problem = "cannot write the game header";
          return -IO_EIO;
        }
        // The data has to be flushed before success is returned, or the new partitions could reach
        // the disk ahead of the contents they point to.
        return ApaFlushDisk(*disk) == 0 ? 0 : -IO_EIO;
      });
    }
  }
  close(fd);
  FinishProgress(progress, rc == 0);
  // A step that wrote its own message keeps it; other failures, such as a lack of space, get the
  // driver's wording.
  if (rc != 0 && problem->empty()) *problem = DriverReason(rc);
  return rc == 0 ? 0 : 1;
}

int Install(int argc, char** argv) {
  std::vector<std::string> words;
  uint32_t media = 0;
  // Options may stand anywhere among the arguments, and the last of --cd and --dvd wins. Other
  // words count as the image and then the title.
  for (int i = 0; i < argc; ++i) {
    if (std::strcmp(argv[i], "--cd") == 0) media = kGameMediaCd;
    else if (std::strcmp(argv[i], "--dvd") == 0) media = kGameMediaDvdType;
    else words.push_back(argv[i]);
  }
  if (words.empty() || words.size() > 2)
    return Problem("install", "takes an image and an optional title (install ISO [TITLE] [--cd|--dvd])", 2);
  InstallPlan plan;
  plan.isoPath = words[0];
  std::string problem;
  if (ReadGameIso(plan.isoPath, &plan.iso, &problem) != 0) return Problem("install", problem);
  // Checked before the start-up name goes into the partition name and the header, whose field has
  // a fixed size.
  if (plan.iso.startup.size() > kGameStartupStored)
    return Problem("install", "the start-up file \"" + plan.iso.startup + "\" is longer than the " +
                                  std::to_string(kGameStartupStored) + " characters a game header holds");
  plan.title = words.size() == 2 ? words[1] : plan.iso.startup;
  if (!TitleFits(plan.title))
    return Problem("install", "a title holds at most 64 bytes and no control characters", 2);
  // The name is made from start-up file and title together, so the same disc can be installed
  // twice under different titles.
  plan.name = GamePartitionName(plan.iso.startup, plan.title);
  std::vector<std::string> names;
  const int listed = ListMainPartitionNames(&names);
  if (listed < 0) return DriverProblem("install", listed);
  // Compared without case or trailing blanks, the way FindInstalledGame looks games up; otherwise
  // a later lookup by name could match two partitions.
  for (const std::string& existing : names)
    if (SameGameName(existing, plan.name))
      return Problem("install", "a partition named " + existing +
                                    " exists (a game with this start-up file and title is installed?)");
  // Games are found by title too (extract, uninstall, the console's rename).
  std::vector<InstalledGame> games;
  const int gamesListed = ListInstalledGames(&games);
  if (gamesListed < 0) return DriverProblem("install", gamesListed);
  for (const InstalledGame& game : games)
    if (SameGameName(game.header.title, plan.title))
      return Problem("install", "partition " + game.name + " holds a game titled \"" + game.header.title +
                                    "\" already; give another title");
  // A media of 0 means that neither option was given. An image of exactly 360000 sectors still
  // counts as a CD and one sector more makes it a DVD; a layer break makes it a DVD at any size.
  if (media == 0) media = plan.iso.layerBreak != 0 || plan.iso.bytes > kCdLargestBytes ? kGameMediaDvdType : kGameMediaCd;
  plan.fields = {plan.title, plan.iso.startup, plan.iso.layerBreak, media, {}};
  // An ISO sector of 2048 bytes is four disk sectors, so 1000 of them become 4000.
  plan.dataSectors = plan.iso.sectors * (kIsoSectorSize / kApaSectorSize);
  // The count comes back as an int; the cast keeps counts from 2^31 sectors (1 TiB) up positive.
  const uint32_t total = static_cast<uint32_t>(iomanX_devctl("hdd0:", kApaDevctlTotalSectors, nullptr, 0, nullptr, 0));
  const uint32_t maximum = static_cast<uint32_t>(iomanX_devctl("hdd0:", kApaDevctlMaxSectors, nullptr, 0, nullptr, 0));
  plan.sizes = GamePartitionSizes(plan.dataSectors, maximum);
  // Summed in 64 bits, as the parts together may exceed what one 32-bit sector count holds.
  uint64_t needed = 0;
  for (uint32_t size : plan.sizes) needed += size;
  // This compares with the whole disk, not its free space. A lack of free space shows up later,
  // when WriteGame allocates the parts.
  if (plan.sizes.empty() || needed > total)
    return Problem("install", plan.isoPath + " (" + Mib(plan.dataSectors) + ") is larger than the disk (" +
                                  Mib(total) + ")");
  if (WriteGame(plan, &problem) != 0) {
    // The texts are compared because WriteGame returns just 0 or 1 and leaves the reason in
    // `problem`.
    if (problem == DriverReason(-IO_ENOSPC)) problem += " (the game needs " + Mib(needed) + ")";
    return Problem("install", problem);
  }
  std::printf("%s\n", plan.name.c_str());
  return 0;
}

// Copies the runs of a game from the disk image into the open file, the image's holes
// (never written sectors) staying holes.
int CopyImageOut(const InstalledGame& game, int fd, TransferProgress& progress, uint64_t* written,
                 std::string* problem) {
  // Used to check the runs: they come from a header on the disk and may name sectors past its end.
  const uint64_t totalSectors =
      static_cast<uint32_t>(iomanX_devctl("hdd0:", kApaDevctlTotalSectors, nullptr, 0, nullptr, 0));
  // The image file is read directly rather than through hdd0:, because the holes to preserve are a
  // property of that host file.
  const int image = open(AtaImagePath(0).c_str(), O_RDONLY | O_CLOEXEC);
  if (image < 0) {
    *problem = std::string("cannot read the disk image: ") + std::strerror(errno);
    return 1;
  }
  int rc = 0;
  for (const GameRun& run : game.header.runs) {
    // The same units as in CopyImageIn. Widening before the shift keeps starts from 2^24 units up
    // from losing their high bits.
    const uint64_t first = static_cast<uint64_t>(run.start) << 8, sectors = run.length / 2;
    if (first + sectors > totalSectors) {
      *problem = "the game header names sectors " + std::to_string(first) + " to " +
                 std::to_string(first + sectors) + ", beyond the disk (a damaged game header?)";
      rc = 1;
      break;
    }
    // *written is the place in the output where this run begins, so the runs join up without gaps
    // in the order of the table.
    if (CopyFileRange(image, first * kApaSectorSize, fd, *written, sectors * kApaSectorSize,
                      [&](uint64_t bytes) { AdvanceProgress(progress, bytes); }) != 0) {
      *problem = std::string("cannot write the image: ") + std::strerror(errno);
      rc = 1;
      break;
    }
    *written += sectors * kApaSectorSize;
  }
  close(image);
  return rc;
}

// "a.iso" gives ".", "/a.iso" gives "/" and "/x/a.iso" gives "/x". The root needs its own case, as
// cutting at the slash would leave an empty path.
std::string FolderOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
}

// The image goes to a new file beside OUT, which replaces OUT only once complete.
int Extract(int argc, char** argv) {
  std::vector<std::string> words;
  bool force = false;
  for (int i = 0; i < argc; ++i) {
    if (std::strcmp(argv[i], "--force") == 0) force = true;
    else words.push_back(argv[i]);
  }
  if (words.size() != 2) return Problem("extract", "takes a game and an output file (extract GAME OUT.iso)", 2);
  const std::string& out = words[1];
  std::vector<InstalledGame> games;
  const int listed = ListInstalledGames(&games);
  if (listed < 0) return DriverProblem("extract", listed);
  const InstalledGame* game = FindInstalledGame(games, words[0]);
  if (game == nullptr) return Problem("extract", "no installed game named \"" + words[0] + "\"");
  struct stat existing {};
  // lstat looks at a symbolic link itself, so a link with a missing target also counts as
  // existing. With --force the rename replaces the link, not the file it points to.
  if (!force && lstat(out.c_str(), &existing) == 0)
    return Problem("extract", out + " exists; give --force to replace it");
  // The temporary file shares OUT's folder because rename works only within one file system.
  // mkstemp fills in the six X's in place, so `temp` holds the real name afterwards.
  std::string temp = out + ".kestrel-XXXXXX";
  const int fd = mkstemp(temp.data());
  if (fd < 0) return Problem("extract", "cannot create a file beside " + out + ": " + std::strerror(errno));
  uint64_t total = 0;
  // Lengths count 256-byte units, so this is the full image size, holes included.
  for (const GameRun& run : game->header.runs) total += static_cast<uint64_t>(run.length) * 256;
  TransferProgress progress = StartProgress("extract", total);
  std::string problem;
  uint64_t written = 0;
  int rc = CopyImageOut(*game, fd, progress, &written, &problem);
  // ftruncate gives the file its full length even when the image ends in a hole. mkstemp creates
  // files for the owner alone, hence fchmod. fsync comes before the rename, so that OUT does not
  // name a file whose data is still unwritten.
  if (rc == 0 && (ftruncate(fd, static_cast<off_t>(written)) != 0 || fchmod(fd, 0644) != 0 || fsync(fd) != 0)) {
    problem = std::string("cannot write the image: ") + std::strerror(errno);
    rc = 1;
  }
  close(fd);
  if (rc == 0 && std::rename(temp.c_str(), out.c_str()) != 0) {
    problem = "cannot rename the image to " + out + ": " + std::strerror(errno);
    rc = 1;
  }
  FinishProgress(progress, rc == 0);
  // Reached by failures of the copy and of the rename alike; the temporary file goes and an
  // existing OUT is still as it was.
  if (rc != 0) {
    unlink(temp.c_str());
    return Problem("extract", problem);
  }
  const int folder = open(FolderOf(out).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  // A folder that cannot be opened or synced is not an error: the complete image is already in
  // place under its name.
  if (folder >= 0) {
    fsync(folder);  // the rename itself reaches the disk
    close(folder);
  }
  return 0;
}

int Uninstall(int argc, char** argv) {
  if (argc != 1) return Problem("uninstall", "takes one game (uninstall GAME)", 2);
  std::vector<InstalledGame> games;
  const int listed = ListInstalledGames(&games);
  if (listed < 0) return DriverProblem("uninstall", listed);
  const InstalledGame* game = FindInstalledGame(games, argv[0]);
  if (game == nullptr) return Problem("uninstall", std::string("no installed game named \"") + argv[0] + "\"");
  // Removal uses the name from the listing, since the argument may be a title or differ in case.
  const int rc = iomanX_remove(("hdd0:" + game->name).c_str());
  return rc < 0 ? DriverProblem("uninstall", rc) : 0;
}

// What a game-information result means, for the listing's messages.
std::string GameInfoProblem(int rc, const std::string& name) {
  // Results from kGameInfoBrokenChain up carry a count above that base: base + 3 reads as damage
  // after 3 game partitions.
  if (rc == -1) return "the disk could not be read";
  if (rc == -2) return "out of memory";
  if (rc == -3) return "no game partition named " + name;
  if (rc >= kGameInfoBrokenChain)
    return "the partition table is damaged after " + std::to_string(rc - kGameInfoBrokenChain) +
           " game partition(s)";
  return "disk error (" + std::to_string(rc) + ")";
}

// Binding comes second because it needs the module running; if the start fails, it is not tried.
int StartGameInfo() {
  if (StartIopModule("gameinfo", {}) != 0 || BindGameInfo() != 0) {
    std::fprintf(stderr, "kestrel hdd: the game-information module did not start\n");
    return 1;
  }
  return 0;
}

// The games as the console's game-information module reads them, for the partitions
// that hold a game header.
int Games(int argc) {
  if (argc != 0) return Problem("games", "takes no arguments", 2);
  std::vector<InstalledGame> games;
  const int listed = ListInstalledGames(&games);
  if (listed < 0) return DriverProblem("games", listed);
  // A disk without games prints nothing and succeeds, without starting the module.
  if (games.empty()) return 0;
  if (StartGameInfo() != 0) return 1;
  // One unreadable game does not stop the listing: it is reported on stderr, the rest are still
  // printed and the exit status becomes 1.
  int status = 0;
  for (const InstalledGame& game : games) {
    GameInfo info;
    const int rc = HdlGetGameInfo(game.name.c_str(), &info);
    if (rc != 0) {
      status = Problem("games", game.name + ": " + GameInfoProblem(rc, game.name));
      continue;
    }
    // The size is that of the partitions, not of the image inside them, and rounds down to whole
    // MiB, unlike Mib.
    std::printf("%s\t%s\t%s\t%s\t%llu\n", ShownName(info.partitionName).c_str(), ShownName(info.title).c_str(),
                ShownName(info.startup).c_str(),
                info.dvd == 1 ? "DVD" : "CD", static_cast<unsigned long long>(game.sectors / 2048));
  }
  return status;
}

// Rewrites the title field of the game header in place (the bytes around it stay).
int Retitle(int argc, char** argv) {
  if (argc != 2) return Problem("retitle", "takes 2 arguments (retitle NAME TITLE)", 2);
  const std::string name = argv[0], title = argv[1];
  if (!TitleFits(title)) return Problem("retitle", "a title holds at most 64 bytes and no control characters", 2);
  std::vector<InstalledGame> games;
  const int listed = ListInstalledGames(&games);
  if (listed < 0) return DriverProblem("retitle", listed);
  const InstalledGame* target = nullptr;
  // Only the exact partition name is accepted here, not a title or another case.
  for (const InstalledGame& game : games)
    if (game.name == name) target = &game;
  // The test below skips the target, so giving a game its present title again is allowed. It
  // refuses when another game shares either the new title or the target's present one.
  if (target == nullptr) return Problem("retitle", "no game partition named " + name);
  // Games are found by title too (extract, uninstall, the console's rename): titles stay unique.
  for (const InstalledGame& game : games)
    if (&game != target && (game.header.title == target->header.title || game.header.title == title))
      return Problem("retitle", "partition " + game.name + " has the title \"" + game.header.title + "\" too");
  uint8_t header[kGameHeaderBytes];
  const uint32_t sector = target->start + kGameHeaderSector;
  // Both header sectors are read first because they are written back whole; a failed read skips
  // the write and the flush.
  int rc = ReadDiskSectors(sector, 2, header);
  if (rc == 0) {
    // The whole field is cleared first, or a shorter title would keep the tail of the old one:
    // "AB" over "WXYZ" would read "ABYZ".
    std::memset(header + kGameHeaderTitle, 0, kGameHeaderTitleSpace);
    std::memcpy(header + kGameHeaderTitle, title.data(), title.size());
    ApaSectorWrite write{sector, 2, header};
    rc = iomanX_devctl("hdd0:", kApaDevctlWriteSectors, &write, sizeof write, nullptr, 0);
  }
  // The flush follows a successful write, so that 0 is returned only once the new title has been
  // flushed.
  if (rc == 0) rc = iomanX_devctl("hdd0:", kApaDevctlFlushCache, nullptr, 0, nullptr, 0);
  return rc < 0 ? DriverProblem("retitle", rc) : 0;
}

}  // namespace

bool IsHddGamesCommand(const std::string& command) {
  return command == "install" || command == "extract" || command == "uninstall" || command == "games" ||
         command == "retitle";
}

// These two leave the disk as it is; the other three commands change it.
bool IsHddGamesReadOnly(const std::string& command) { return command == "extract" || command == "games"; }

// Any name not matched above it runs as retitle, so callers must ask IsHddGamesCommand first.
int RunHddGamesCommand(const std::string& command, int argc, char** argv) {
  if (command == "install") return Install(argc, argv);
  if (command == "extract") return Extract(argc, argv);
  if (command == "uninstall") return Uninstall(argc, argv);
  if (command == "games") return Games(argc);
  return Retitle(argc, argv);
}
