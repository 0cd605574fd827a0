// The partition slot of the FTP view: one partition of the hard disk at a time is
// mounted for FTP, on /pfs/0/, by a change of directory into /hdd/0/NAME or by a command
// that names a path inside it. A partition another client works in is never switched
// under it.
#include <cstdio>
#include <cstring>

#include "iop/harbor/fs_view.h"

namespace {

constexpr char kSlot[] = "/pfs/0/";

// The partition mounted in the slot by this module ("hdd:NAME"); empty when not known.
char partitionInSlot[kFsWorkingDirSize + 8];

// True when the disk lists a partition of that name (as /hdd/0/ shows them).
bool PartitionListed(FsView* view, const char* name, size_t length) {
  bool found = false;
  if (FsOpenDirectory(view, "/hdd/0/") == 0) {
    FsEntry entry;
    while (!found && FsNextEntry(view, &entry) == 0)
      found = std::strlen(entry.name) == length && std::strncmp(entry.name, name, length) == 0;
  }
  FsClose(view);
  return found;
}

}  // namespace

const char* FsPartitionInSlot() { return partitionInSlot; }

void FsForgetPartitionInSlot() { partitionInSlot[0] = '\0'; }

void FsLeavePartition(FsView* view, bool partitionSlotShared) {
  // The partition stays mounted while another client works in it.
  if (!partitionSlotShared) FsUnmount(view, kSlot);
}

int FsEnterPartition(FsView* view, const char* name, size_t nameLength, bool partitionSlotShared) {
  char source[sizeof partitionInSlot];
  const int written =
      std::snprintf(source, sizeof source, "hdd:%.*s", static_cast<int>(nameLength), name);
  if (written < 0 || written >= static_cast<int>(sizeof source)) return -1;
  // Switching a shared slot would put the other client's files into a different
  // partition; joining it is fine.
  if (partitionSlotShared && std::strcmp(partitionInSlot, source) != 0) return kFsPartitionSlotBusy;
  // A partition that is not there changes nothing.
  if (!PartitionListed(view, name, nameLength)) return -1;
  if (partitionSlotShared) return 0;
  FsUnmount(view, kSlot);
  if (FsMount(view, kSlot, source) < 0) return kFsPartitionMountFailed;
  std::memcpy(partitionInSlot, source, sizeof source);
  return 0;
}

int FsReachPath(FsView* view, const char* path, bool partitionSlotShared, char* out, int outSize) {
  if (!FsJoinPath(view->workingDirectory, path, out, outSize)) return -1;
  FsPartitionPath partition;
  if (!FsSplitPartitionPath(out, &partition)) return 0;
  char rest[kFsPathSize];
  const int kept = std::snprintf(rest, sizeof rest, "%s", partition.rest);
  if (kept < 0 || kept >= static_cast<int>(sizeof rest)) return -1;
  const int entered = FsEnterPartition(view, partition.name, partition.nameLength, partitionSlotShared);
  if (entered != 0) return entered == kFsPartitionSlotBusy ? entered : -1;
  // "/pfs/0/REST" is shorter than "/hdd/0/NAME/REST", which fitted.
  std::snprintf(out, outSize, "%s%s", kSlot, rest);
  return 0;
}
