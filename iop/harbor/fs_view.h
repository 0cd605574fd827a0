// The FTP server's view of the console's storage as one tree: / lists the devices,
// /NAME/ the present units of one device, /NAME/U/REST is /REST on unit U. Every device
// is reached through the I/O manager by its device path ("mc0:/SAVES"), so nothing here
// can name a host file: the drivers confine their paths to their own storage.
#pragma once

#include <cstddef>
#include <cstdint>

constexpr int kFsWorkingDirSize = 256;
constexpr int kFsPathSize = 512;
constexpr int kFsNameSize = 256;

enum FsPathKind { kFsNone = 0, kFsDeviceLevel = 1, kFsUnitPath = 2 };

// What the view holds open: a file or a directory of a unit, or a listing position at
// the device level (the next registry slot, or the next unit to probe).
struct FsHandle {
  int flags;                 // open flags; kFsDirectoryFlag for a directory
  int unit;                  // the unit; the listing position at the device level
  char device[16];           // device name; empty for the root
  bool extended;             // the device has the extended operations (rename, mount ...)
  bool extendedStatus;       // its status records use the extended mode encoding
  int descriptor;            // I/O manager descriptor, -1 when nothing is open
};

constexpr int kFsDirectoryFlag = 0x0008;

struct FsView {
  char workingDirectory[kFsWorkingDirSize];
  int pathKind;
  FsHandle handle;
  char devicePath[kFsPathSize];  // "/REST" of the last resolution
};

struct FsEntry {
  int year, month, day, hour, minute, second;
  int type;         // 0 regular file or other, 1 directory, 2 symbolic link
  int permissions;  // nine bits
  uint32_t sizeLow, sizeHigh;
  char name[kFsNameSize];
  int age;          // days from the entry's date to today
};

enum FsEntryType { kFsEntryFile = 0, kFsEntryDirectory = 1, kFsEntryLink = 2 };

// Path texts (no device is touched).
// Joins an FTP argument to the working directory; false when the result does not fit.
bool FsJoinPath(const char* workingDirectory, const char* argument, char* out, int outSize);
// Applies a CWD argument to the working directory text; false (nothing changed) when the
// result would not fit.
bool FsApplyChangeDirectory(char* workingDirectory, const char* argument);
// Splits an absolute FTP path into device name, unit and device path. Returns the path
// kind (kFsNone when it does not resolve; the device need not exist).
struct FsSplitPath {
  char device[kFsNameSize];  // first component, as written
  bool hasUnit;
  int unit;
  char devicePath[kFsPathSize];
};
int FsSplitFtpPath(const char* path, FsSplitPath* out);
// Splits a path into a hard-disk partition, /hdd/0/NAME or /hdd/0/NAME/REST, into the
// partition's name and REST (pointers into the path); false for any other path, /hdd/0/
// itself included.
struct FsPartitionPath {
  const char* name;
  size_t nameLength;
  const char* rest;
};
bool FsSplitPartitionPath(const char* path, FsPartitionPath* out);

// Operations on a client's view; "path" is an FTP argument.
void FsInit(FsView* view);
void FsClose(FsView* view);
// Changes the working directory; -1 (nothing changed) when the folder is not there or
// its partition does not mount. A change into a partition needs the one partition slot
// (/pfs/0/): while another client uses it (partitionSlotShared) the change is refused
// with kFsPartitionSlotBusy.
constexpr int kFsPartitionSlotBusy = -2;
int FsChangeDirectory(FsView* view, const char* path, bool partitionSlotShared);
int FsOpenFile(FsView* view, const char* path, bool forWriting, long long restartOffset);
int FsRead(FsView* view, void* buffer, int count);
int FsWrite(FsView* view, const void* buffer, int count);
// Closes an open file; negative when the device reported the close as failed (data that
// was written may not have reached the storage).
int FsCloseFile(FsView* view);
int FsOpenDirectory(FsView* view, const char* path);
int FsNextEntry(FsView* view, FsEntry* entry);
int FsRemoveFile(FsView* view, const char* path);
int FsMakeDirectory(FsView* view, const char* path);
int FsRemoveDirectory(FsView* view, const char* path);
int FsRename(FsView* view, const char* sourceDevicePath, const char* destination);
// The size of a regular file in bytes (all 64 bits), or -1.
long long FsSize(FsView* view, const char* path);
int FsMount(FsView* view, const char* mountPoint, const char* source);
int FsUnmount(FsView* view, const char* path);
int FsSync(FsView* view, const char* path);
// Resolves a path into the I/O manager's full path ("pfs0:/A"), for RNFR. False when the
// path is not on a device unit.
bool FsResolveDevicePath(FsView* view, const char* path, char* out, int outSize);

// The partition slot (fs_partition.cpp): one partition at a time is mounted for FTP, on
// /pfs/0/.
// Puts partition NAME ("hdd:NAME") in the slot. When the slot is shared (another client
// uses it) it is joined if it holds NAME already and refused with kFsPartitionSlotBusy
// otherwise; when it is not, NAME is mounted afresh (the main program may have used the
// slot meanwhile). -1 when the disk lists no such partition (the slot keeps what it
// holds); kFsPartitionMountFailed when the mount fails (the slot is empty then).
constexpr int kFsPartitionMountFailed = -3;
int FsEnterPartition(FsView* view, const char* name, size_t nameLength, bool partitionSlotShared);
// Empties the slot unless it is shared.
void FsLeavePartition(FsView* view, bool partitionSlotShared);
// "hdd:NAME" of the partition in the slot; "" when it is not known (nothing mounted, or
// a SITE command changed the slot).
const char* FsPartitionInSlot();
// A mount or an unmount changed the slot: what it holds is no longer known.
void FsForgetPartitionInSlot();
// The path a command names, as the view then takes it: the argument joined to the
// working directory, where a path into a partition (/hdd/0/NAME/REST) puts NAME in the
// slot as a change of directory would and becomes /pfs/0/REST. The working directory
// stays. 0, or -1 / kFsPartitionSlotBusy as FsEnterPartition (-1 also for a path that
// does not fit).
int FsReachPath(FsView* view, const char* path, bool partitionSlotShared, char* out, int outSize);

// Resolution against the registry (fs_registry.cpp).
int FsResolve(FsView* view, const char* joinedPath);
// The full device path of the current resolution ("mc0:/A/B"); false when it does not fit.
bool FsFullDevicePath(const FsView* view, char* out, int outSize);
bool FsListNextDevice(FsView* view, FsEntry* entry);
bool FsListNextUnit(FsView* view, FsEntry* entry);

// Entries (fs_entry.cpp).
void FsStartEntry(FsEntry* entry);
struct iox_stat_t;
// yearsFrom1900: the device counts the years of its time stamps from 1900 (the network
// host does), so 124 is 2024.
void FsConvertStatus(const iox_stat_t& stat, bool extended, bool yearsFrom1900, FsEntry* entry);
int FsDaysBetween(int fromYear, int fromMonth, int fromDay, int toYear, int toMonth, int toDay);
