// One disk unit as the partition driver sees it, and its sector transfers.
#pragma once

#include <cstdint>

// Disk status: 0 ready; 1 accessible but header 0 invalid or the error sectors not
// clean; 2 found but not accessible; 3 no usable disk.
constexpr int kApaStatusReady = 0;
constexpr int kApaStatusUnformatted = 1;
constexpr int kApaStatusLocked = 2;
constexpr int kApaStatusNoDisk = 3;

struct ApaDisk {
  int unit = 0;
  uint32_t totalSectors = 0;
  uint32_t maxPartitionSize = 0;
  uint32_t formatVersion = 0;
  int status = kApaStatusNoDisk;
  // The disk is only read (the driver was started with -r): a pending journal is laid
  // over the sectors it reads instead of being written back.
  bool readOnly = false;
};

// Sector transfers; 0 or -5. Transfers outside the disk are refused.
int ApaReadSectors(const ApaDisk& disk, uint32_t sector, uint32_t count, void* buf);
int ApaWriteSectors(const ApaDisk& disk, uint32_t sector, uint32_t count, const void* buf);
int ApaZeroSectors(const ApaDisk& disk, uint32_t sector, uint32_t count);
int ApaFlushDisk(const ApaDisk& disk);

// Sectors that reads of a unit see in place of what the disk holds (a journal replayed
// in memory on a read-only disk). Cleared when the driver starts again.
void ApaOverlaySector(int unit, uint32_t sector, const uint8_t* bytes);
void ApaClearOverlay(int unit);
bool ApaOverlayHeld(int unit);
