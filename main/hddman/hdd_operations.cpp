#include "main/hddman/hdd_operations.h"

#include <cstdio>
#include <cstring>

#include "main/browser/device_io/device_io.h"
#include "main/browser/dialogs/dialogs.h"
#include "main/display/screen.h"
#include "main/display/screen_template.h"
#include "main/display/ui_strings.h"
#include "main/hddman/game_info_client.h"
#include "main/hddman/game_title_check.h"
#include "main/platform/ee_debug.h"
#include "main/platform/filexio.h"
#include "main/platform/libhdd.h"
#include "main/startup/input.h"

namespace {

constexpr int kHoldMillis = 1500;
constexpr int kFirstPieceMb = 2048;
constexpr int kMaxTitleForSuffix = 32;

// The hard-disk library's entry of a partition, found by its whole name: names that
// differ only in their prefix ("+DATA" and "DATA") share the short name.
bool FindFilesystem(const char* partition, t_hddFilesystem* out) {
  // Static, so the large array stays off the stack; each call overwrites it, which is why the
  // match is copied to out. A negative count skips the loop and reads as not found.
  static t_hddFilesystem list[kMaxPartitions];
  const int count = hddGetFilesystemList(list, kMaxPartitions);
  for (int i = 0; i < count; ++i) {
    // Skips the five characters of "hdd0:" ahead of the partition name.
    if (std::strcmp(list[i].filename + 5, partition) != 0) continue;
    *out = list[i];
    return true;
  }
  return false;
}

void Finish(int message) {
  ShowMessage(UiString(message));
  HoldMessage(kHoldMillis);
}

}  // namespace

void UniquePartitionName(const char* prefix, const char* base, char* out, int size) {
  std::snprintf(out, static_cast<size_t>(size), "%s%s", prefix, base);
  int clashes = 0;
  // Each clash rebuilds the candidate from prefix and base, so numbers don't pile up: with "+DATA"
  // and then "+DATA1" in the table, "+DATA" becomes "+DATA1" and then "+DATA2". Later records are
  // compared with the new candidate.
  for (int i = 0; i < partitionTable.count; ++i)
    if (std::strcmp(out, partitionTable.records[i].name) == 0)
      std::snprintf(out, static_cast<size_t>(size), "%s%s%d", prefix, base, ++clashes);
}

void ShowBoxUntilButton(const char* text) {
  for (int pass = 0;; ++pass) {
    WaitPadReady(0, 0);
    // Input is read before drawing, so a button newly pressed on the first pass ends the wait
    // before the box is drawn.
    if (ReadInput() != 0 && newPress != 0) break;
    if (pass < 2) ShowMessageBox(text);  // into both display buffers
    PresentScreen();
  }
  ShowMessageBox(nullptr);
}

// Up to 2048 MB is made in one call; a larger size is made as 2048 MB and then expanded. The
// result is then the expansion alone: 3000 asks for 952 MB more, gets 1024 in 128 MB steps and
// returns 1024 for a 3072 MB partition.
int CreatePartition(const char* name, int sizeMb) {
  ShowMessage(UiString(189));
  char candidate[300];
  UniquePartitionName("+", name, candidate, sizeof candidate);
  // Clashes are looked for with the "+" in front, but the partition is made under the name without
  // it.
  const char* plain = candidate + 1;
  int rc;
  if (sizeMb > kFirstPieceMb) {
    rc = hddMakeFilesystem(kFirstPieceMb, plain, HDD_GROUP_PLAIN);
    if (rc > 0) {
      t_hddFilesystem fs;
      rc = FindFilesystem(plain, &fs) ? hddExpandFilesystem(&fs, sizeMb - kFirstPieceMb) : 0;
      // A partition that did not reach its size is not left behind half made.
      if (rc <= 0) {
        char path[300];
        std::snprintf(path, sizeof path, "hdd0:%s", plain);
        fileXioRemove(path);
      }
    }
  } else {
    rc = hddMakeFilesystem(sizeMb, plain, HDD_GROUP_PLAIN);
  }
  if (rc > 0) {
    ReadHddInfo();
    Finish(190);
  } else {
    Finish(191);
  }
  return rc;
}

// The size must be subtracted before the records move up: record refers to a slot of the table,
// which afterwards holds the next partition. Each moved record gets its index renumbered to match
// its new slot.
int RemovePartition(PartitionRecord& record) {
  EeDebugPrintf("Remove Partition: %d\n", record.index);
  ShowMessage(UiString(192));
  char path[300];
  std::snprintf(path, sizeof path, "hdd0:%s", record.name);
  const int rc = fileXioRemove(path);
  if (rc != 0) {
    Finish(194);
    return rc;
  }
  // Used space is the sum of the raw sizes, so the raw size is what comes free (a
  // partition without a file system has no PFS size).
  hddSummary.usedMb -= record.rawSize;
  RecomputeFreeSpace(hddSummary);
  for (int i = record.index; i + 1 < partitionTable.count; ++i) {
    partitionTable.records[i] = partitionTable.records[i + 1];
    partitionTable.records[i].index = i;
  }
  --partitionTable.count;
  Finish(193);
  return rc;
}

int RenamePartition(PartitionRecord& record, const char* newName) {
  ShowMessage(UiString(195));
  const char* prefix = record.partitionClass == kClassOther ? "" : "+";
  char wanted[300];
  std::snprintf(wanted, sizeof wanted, "%s%s", prefix, newName);
  // Must come before the search for a free name, where the record would clash with itself and "+A"
  // renamed to "A" would become "+A1".
  if (std::strcmp(wanted, record.name) == 0) return 0;
  char candidate[300];
  UniquePartitionName(prefix, newName, candidate, sizeof candidate);
  char oldPath[300], newPath[300];
  std::snprintf(oldPath, sizeof oldPath, "hdd0:%s", record.name);
  std::snprintf(newPath, sizeof newPath, "hdd0:%s", candidate);
  const int rc = fileXioRename(oldPath, newPath);
  if (rc != 0) {
    Finish(197);
    return rc;
  }
  std::snprintf(record.name, sizeof record.name, "%s", candidate);
  Finish(196);
  return rc;
}

namespace {

// Shows why a game rename was not made, then the failure message.
int RefuseGameRename(const char* format, const char* detail) {
  char text[256];
  std::snprintf(text, sizeof text, format, detail);
  ShowBoxUntilButton(text);
  Finish(200);
  return -1;
}

}  // namespace

int RenameGame(PartitionRecord& record, const char* newTitle) {
  ShowMessage(UiString(198));
  // The module looks the game up by the title on the disk, which another program may
  // have changed since the information was loaded.
  GameInfo onDisk;
  if (HdlGetGameInfo(record.name, &onDisk) != 0)
    return RefuseGameRename("Game Not Renamed:\nthe information of %s cannot be read", record.name);
  record.game = onDisk;
  if (std::strcmp(newTitle, record.game.title) == 0) return 0;
  if (const PartitionRecord* twin = OtherGameTitled(record, record.game.title))
    return RefuseGameRename("Game Not Renamed:\n%s has the same title", twin->name);
  char candidate[sizeof record.game.title];
  std::snprintf(candidate, sizeof candidate, "%s", newTitle);
  for (int clashes = 0; OtherGameTitled(record, candidate) != nullptr;) {
    if (std::strlen(candidate) >= kMaxTitleForSuffix) {
      Finish(200);
      return -1;
    }
    std::snprintf(candidate, sizeof candidate, "%s%d", newTitle, ++clashes);
  }
  const int rc = HdlRenameGame(record.game.title, candidate);
  if (rc == 0) {
    std::snprintf(record.game.title, sizeof record.game.title, "%s", candidate);
    // The installer's list of games is made again from the partitions once it is gone.
    const int slot = MountPartition("hdd0:HDLoader Settings");
    if (slot >= 0) {
      char log[32];
      std::snprintf(log, sizeof log, "pfs%d:/gamelist.log", slot);
      const int fd = fileXioOpen(log, FIO_O_RDONLY);
      if (fd >= 0) {
        fileXioClose(fd);
        fileXioRemove(log);
      }
      UnmountPartitionSlot(slot);
    }
    Finish(199);
    return rc;
  }
  char text[256];
  std::snprintf(text, sizeof text, "HdlRenameGame(\"%s\",\n  \"%s\")\n=> %d", record.game.title, candidate, rc);
  ShowBoxUntilButton(text);
  Finish(200);
  return rc;
}

int ExpandPartition(PartitionRecord& record, int addMb) {
  ShowMessage(UiString(201));
  t_hddFilesystem fs;
  // A partition the library does not list gives 0, which is handled as a failure and leaves the
  // record and totals alone.
  const int rc = FindFilesystem(record.name, &fs) ? hddExpandFilesystem(&fs, addMb) : 0;
  if (rc <= 0) {
    Finish(203);
    return rc;
  }
  // The library adds whole 128 MB steps: what it reports is what the disk lost.
  hddSummary.usedMb += rc;
  RecomputeFreeSpace(hddSummary);
  record.rawSize += rc;
  record.pfsSize += rc;
  record.pfsFree += rc;
  Finish(202);
  return rc;
}

int FormatHdd() {
  ShowMessage(UiString(204));
  const int rc = hddFormat();
  Finish(rc != 0 ? 206 : 205);
  // Read again after a failure too, so the table shows what the disk holds now.
  ReadHddInfo();
  return rc;
}
