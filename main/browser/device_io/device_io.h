// The device I/O layer: every file access outside the memory-card library goes through
// here. It turns browser path forms into paths the file services accept, makes the
// device ready first, fits names to what memory cards hold, routes each call to the
// right service through one table of 256 handles, and owns the four partition mount
// slots pfs0: to pfs3:.
#pragma once

#include <cstdint>

#include "main/platform/io_common.h"

constexpr int kDevHandleCount = 256;
constexpr int kPartitionSlotCount = 4;
constexpr int kPreparedDone = 99;
constexpr int kPreparedKstMissing = -99;
// The partition of an hdd0:/ path could not be mounted; the output is left empty.
constexpr int kPreparedMountFailed = -1;

using DevHandle = int;

// Empties the handle table (program start).
void ResetDevHandles();

// 99 when done, kPreparedKstMissing, kPreparedMountFailed, or the pfs slot it mounted.
int PreparePath(const char* in, char* out);
void FitNameToDevice(char* path, int reserve);

DevHandle DevOpen(const char* path, int flags);
DevHandle DevOpenDir(const char* path);
// A read-only handle over `size` bytes of memory, which stay the caller's and must
// outlive the handle: reads and seeks, writes fail.
DevHandle DevOpenMemory(const uint8_t* data, int size);
int DevRead(DevHandle handle, void* buffer, int length);
int DevWrite(DevHandle handle, const void* buffer, int length);
int DevSeek(DevHandle handle, int offset, int whence);
int DevClose(DevHandle handle);
int DevCloseDir(DevHandle handle);
int DevRemove(const char* path);
int DevRemoveDir(const char* path);

// Partition mount slots.
int MountPartition(const char* partition);  // "hdd0:" + name -> slot number, or -1
void UnmountPartitionSlot(int slot);
void UnmountAllBrowserMounts();
// Forgets every slot without unmounting (program start).
void ResetPartitionSlots();
// The partition a slot holds ("" when free), and the slot mounted last (-1 when none).
const char* PartitionInSlot(int slot);
int LatestPartitionSlot();
// Card-image units: mounted flags and the partition slot each unit's image lies in.
extern int vmcMounted[2];
// Per pfs slot: the card-image unit whose image lies in that partition, -1 when none.
extern int partitionSlotReservation[kPartitionSlotCount];
