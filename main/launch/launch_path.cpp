/*
 * Takes a path through to a started program. LaunchPath resolves it, chooses a branch by its
 * prefix, loads the drivers some devices need and forms the path for the loader; CheckElfHeader
 * then looks into the file, and StartProgram hands over. The three global buffers keep their
 * contents between launches, so each branch that can lead to a start sets both fullPath and
 * partition.
 */
#include "main/launch/launch_path.h"

#include <cstdio>
#include <cstring>

#include "loader/elf_image.h"
#include "main/browser/device_io/device_io.h"
#include "main/browser/listing/device_listers.h"
#include "main/display/ui_strings.h"
#include "main/launch/builtin_commands.h"
#include "main/launch/kst_path.h"
#include "main/launch/launch_strings.h"
#include "main/launch/prepare_for_launch.h"
#include "main/launch/start_with_loader.h"
#include "main/platform/libcdvd.h"
#include "main/startup/modules.h"

char launchPath[kPathSize];
char fullPath[kPathSize];
char partition[kPathSize];

namespace {

bool StartsWith(const char* text, const char* prefix) {
  return std::strncmp(text, prefix, std::strlen(prefix)) == 0;
}

void Copy(char* out, const char* in) { std::snprintf(out, kPathSize, "%s", in); }

// Removes the '/' right behind the ':' when that ':' lies within the first 6 characters
// (the '/' within the first 7): mass:/A -> mass:A, mass0:/A -> mass0:A.
void DropSlashAfterColon(char* path) {
  const char* colon = std::strchr(path, ':');
  if (colon == nullptr || colon - path >= 6 || colon[1] != '/') return;
  // The two ranges overlap, hence memmove; the extra byte moves the terminator along.
  std::memmove(const_cast<char*>(colon) + 1, colon + 2, std::strlen(colon + 2) + 1);
}

// Answers 1 or -1, never 0, which CheckElfHeader keeps for path forms it does not handle.
int CheckOpenedElf(const char* path) {
  const DevHandle handle = DevOpen(path, FIO_O_RDONLY);
  if (handle < 0) return -1;
  // Seeking to the end yields the size but leaves the position there, so the header is read only
  // after seeking back.
  const int size = DevSeek(handle, 0, FIO_SEEK_END);
  unsigned char header[kElfHeaderSize] = {};
  int got = 0;
  if (size > 0) {
    DevSeek(handle, 0, FIO_SEEK_SET);
    got = DevRead(handle, header, kElfHeaderSize);
  }
  DevClose(handle);
  // A file shorter than the header gives a short read and is refused before anything is parsed.
  if (size <= 0 || got != static_cast<int>(kElfHeaderSize)) return -1;
  const ElfHeader elf = ParseElfHeader(header);
  return elf.magic && elf.type == kElfExecutable ? 1 : -1;
}

// The partition name of a hdd0: path (behind "hdd0:", one '/' skipped, up to the next
// '/') and where the rest begins; null when no '/' follows the name.
const char* SplitHddPath(const char* path, char* name) {
  // The caller has already matched the five characters of "hdd0:". From hdd0:/+APPS/dir/X.ELF the
  // name is +APPS and the rest /dir/X.ELF, with its slash.
  const char* start = path + 5;
  if (*start == '/') ++start;
  const char* slash = std::strchr(start, '/');
  if (slash == nullptr) return nullptr;
  size_t length = static_cast<size_t>(slash - start);
  // Leaves room for "hdd0:" in front and the terminator behind, as the callers build that string
  // in a buffer of kPathSize.
  if (length > kPathSize - 6) length = kPathSize - 6;
  std::memcpy(name, start, length);
  name[length] = '\0';
  return slash;
}

void ReportResult(int check, bool formed) {
  // When this launch formed no path, fullPath may still hold that of an earlier one, so the
  // message names launchPath.
  const char* path = formed ? fullPath : launchPath;
  if (check == 0)
    std::snprintf(statusMessage, sizeof statusMessage, "%s %s.", path, UiString(kUiIsNotFound));
  else
    std::snprintf(statusMessage, sizeof statusMessage, "%s: %s.", UiString(kUiNotAnElf), path);
}

}  // namespace

int CheckElfHeader(const char* path) {
  // The branches below rewrite the path in place, so they work on a copy and the caller's string
  // stays as it was.
  char p[kPathSize];
  Copy(p, path);
  if (StartsWith(p, "mc") || StartsWith(p, "vmc") || StartsWith(p, "rom") || StartsWith(p, "cdrom") ||
      StartsWith(p, "cdfs")) {
    // used as is
  } else if (StartsWith(p, "hdd0:")) {
    char name[kPathSize];
    const char* rest = SplitHddPath(p, name);
    if (rest == nullptr) return 0;  // hdd0:/PART alone names no file
    char part[kPathSize];
    std::snprintf(part, sizeof part, "hdd0:%s", name);
    // The file can only be opened through a mounted partition: with slot 0, hdd0:/+APPS/X.ELF is
    // checked as pfs0:/X.ELF.
    const int slot = MountPartition(part);
    if (slot < 0) return -1;
    char mounted[kPathSize];
    std::snprintf(mounted, sizeof mounted, "pfs%d:%s", slot, rest);
    Copy(p, mounted);
  } else if (StartsWith(p, "mass")) {
    DropSlashAfterColon(p);
  } else if (StartsWith(p, "host:")) {
    if (p[5] == '/') std::memmove(p + 5, p + 6, std::strlen(p + 6) + 1);
  } else {
    return 0;
  }
  return CheckOpenedElf(p);
}

void StartProgram(const char* program, const char* programPartition) {
  PrepareForLaunch();
  StartWithLoader(program, programPartition);
  ResumeAfterFailedStart();
}

void LaunchPath(const char* path) {
  if (path == nullptr || path[0] == '\0') return;
  // Only 0 ends the launch, and without a message. A path of another kind gives -1 and goes on,
  // copied into launchPath.
  if (ResolveKstPath(launchPath, path) == 0) return;  // a KST:/ file found nowhere

  bool formed = false;     // fullPath holds this launch's program path
  bool notFound = false;   // reported as not found without a check
  bool checked = false;    // the dispatch already checked the program
  int check = 0;
  if (StartsWith(launchPath, "mc")) {
    if (launchPath[2] == ':') {
      // mc: means either card: the first that holds the program.
      std::snprintf(fullPath, sizeof fullPath, "mc0:%s", launchPath + 3);
      check = CheckElfHeader(fullPath);
      if (check <= 0) {
        // Index 2 is the unit digit of "mc0:". When neither card has the program, the message
        // therefore names mc1:.
        fullPath[2] = '1';
        check = CheckElfHeader(fullPath);
      }
      checked = true;
    } else {
      Copy(fullPath, launchPath);
    }
    // An empty partition tells the loader there is none to mount; a name left by an earlier
    // hard-disk launch must not remain.
    partition[0] = '\0';
    formed = true;
  } else if (StartsWith(launchPath, "vmc")) {
    const char unit = launchPath[3];
    // The unit is compared first, so that no other character is used as an index.
    if ((unit == '0' || unit == '1') && vmcMounted[unit - '0']) {
      Copy(fullPath, launchPath);
      partition[0] = '\0';
      formed = true;
    } else {
      notFound = true;
    }
  } else if (StartsWith(launchPath, "hdd0:/")) {
    // The drivers must be there before the check, which mounts the partition.
    LoadHddModules();
    check = CheckElfHeader(launchPath);
    checked = true;
    char name[kPathSize];
    const char* rest = SplitHddPath(launchPath, name);
    if (check > 0 && rest != nullptr) {
      // Started from unit pfs0:, where the hand-over mounts the partition.
      std::snprintf(partition, sizeof partition, "hdd0:%s", name);
      std::snprintf(fullPath, sizeof fullPath, "pfs0:%s", rest);
      formed = true;
    }
  } else if (StartsWith(launchPath, "mass")) {
    LoadUsbMassModules();
    check = CheckElfHeader(launchPath);
    checked = true;
    // fullPath is formed only after a good check, so a failure is reported with the path as it was
    // given, slash included.
    if (check > 0) {
      Copy(fullPath, launchPath);
      DropSlashAfterColon(fullPath);
      partition[0] = '\0';
      formed = true;
    }
  } else if (StartsWith(launchPath, "host:")) {
    ProbeHost();
    const char* rest = launchPath + 5;
    if (*rest == '/') ++rest;
    std::snprintf(fullPath, sizeof fullPath, "host:%s", rest);
    // The prefix holds no slash, so the whole string can be converted: host:/dir/X.ELF becomes
    // host:dir\X.ELF.
    for (char* c = fullPath; *c != '\0'; ++c)
      if (*c == '/') *c = '\\';
    partition[0] = '\0';
    formed = true;
  } else if (RunBuiltinCommand(launchPath)) {
    return;
  } else if (StartsWith(launchPath, "cdfs")) {
    // The driver is loaded, old cached sectors are dropped and the drive is waited for, so that
    // the check further down reads the disc now inserted.
    LoadCdvdModule();
    CDVD_FlushCache();
    sceCdDiskReady(0);
    Copy(fullPath, launchPath);
    partition[0] = '\0';
    formed = true;
  } else if (StartsWith(launchPath, "rom")) {
    Copy(fullPath, launchPath);
    partition[0] = '\0';
    formed = true;
  } else {
    notFound = true;
  }

  if (notFound) {
    ReportResult(0, false);
    return;
  }
  // Branches that already checked must not come here again: for a hard-disk program fullPath now
  // begins with pfs0:, a form the check answers with 0.
  if (!checked) check = CheckElfHeader(fullPath);
  if (check > 0) {
    StartProgram(fullPath, partition);
    return;
  }
  ReportResult(check, formed);
}
