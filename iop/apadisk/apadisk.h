// The partition driver module: serves the disk's APA partitions as the device "hdd"
// (units 0 and 1) of the I/O manager.
#pragma once

#include <cstdint>

// Module entry ("hdd_driver"): arguments "-o <maxOpen>" and "-n <buffers>".
int ApadiskEntry(int argc, char** argv);

// Device controls on "hdd0:" (fileXioDevctl).
constexpr int kApaDevctlMaxSectors = 0x4801;
constexpr int kApaDevctlTotalSectors = 0x4802;
constexpr int kApaDevctlIdle = 0x4803;
constexpr int kApaDevctlFlushCache = 0x4804;
constexpr int kApaDevctlSwapTmp = 0x4805;
constexpr int kApaDevctlDev9Shutdown = 0x4806;
constexpr int kApaDevctlStatus = 0x4807;
constexpr int kApaDevctlFormatVersion = 0x4808;
constexpr int kApaDevctlSmartStatus = 0x4809;
constexpr int kApaDevctlGetTime = 0x6832;
constexpr int kApaDevctlSetMbrSystem = 0x6833;
constexpr int kApaDevctlGetErrorSector = 0x6834;
constexpr int kApaDevctlGetErrorPartition = 0x6835;
constexpr int kApaDevctlReadSectors = 0x6836;
constexpr int kApaDevctlWriteSectors = 0x6837;
constexpr int kApaDevctlSceId = 0x6838;

// Requests on an open partition (fileXioIoctl2).
constexpr int kApaIoctl2AddSub = 0x6801;
constexpr int kApaIoctl2DeleteLastSub = 0x6802;
constexpr int kApaIoctl2NumberOfSubs = 0x6803;
constexpr int kApaIoctl2FlushCache = 0x6804;
constexpr int kApaIoctl2TransferData = 0x6832;
constexpr int kApaIoctl2GetSize = 0x6833;
constexpr int kApaIoctl2SetPartitionError = 0x6834;
constexpr int kApaIoctl2GetPartitionError = 0x6835;

// Argument of kApaIoctl2TransferData.
struct ApaTransferRequest {
  uint32_t index;      // 0 the main partition, n its sub-partition n
  uint32_t sector;     // within that partition
  uint32_t count;      // sectors
  uint32_t direction;  // 0 read, 1 write
  void* buffer;
};
// Argument of kApaDevctlSetMbrSystem.
struct ApaSystemArea {
  uint32_t start;
  uint32_t size;
};
// Argument of kApaDevctlReadSectors (data goes to the reply buffer).
struct ApaSectorRange {
  uint32_t sector;
  uint32_t count;
};
// Argument of kApaDevctlWriteSectors.
struct ApaSectorWrite {
  uint32_t sector;
  uint32_t count;
  const void* data;
};

// Told about partitions that leave the disk or change their name: (unit, old name, new
// name); new name null: removed; old name null: the whole disk was formatted (told
// after the driver is free again, so the listener may open the new partitions). The
// partition file system makes file systems on the system partitions of a new format.
using ApaPartitionListener = void (*)(int unit, const char* oldName, const char* newName);
void ApaSetPartitionListener(ApaPartitionListener listener);
