// The partition driver's state: its disks, header cache, open-file table and semaphore,
// shared by the device operations.
#pragma once

#include <cstdint>
#include <vector>

#include "iop/apadisk/apa_cache.h"
#include "iop/apadisk/apa_disk.h"
#include "iop/apadisk/apa_header.h"
#include "iop/apadisk/apadisk.h"
#include "iop/platform/iomanx.h"

constexpr int kApaUnits = 2;

// One slot of the open-file table: an open partition (entry 0 the main partition,
// entries 1 to 64 its sub-partitions), or an iterator over the chain.
struct ApaOpenFile {
  bool used = false;
  bool folder = false;
  bool writable = false;
  int unit = 0;
  char id[kApaIdSize + 1] = {};
  uint16_t type = 0;
  uint32_t nsub = 0;
  uint32_t position = 0;  // sectors into the reserved area
  ApaSubEntry parts[kApaMaxSubs + 1];
  uint32_t nextSector = 0;  // folder: the header the next read returns
  bool atEnd = false;
  int readError = 0;  // folder: why the read-ahead stopped (0 at the chain's end)
};

struct ApaDriver {
  ApaDisk disks[kApaUnits];
  ApaCache cache;
  std::vector<ApaOpenFile> files;
  int sema = -1;
  ApaPartitionListener listener = nullptr;
};

ApaDriver& ApaDriverState();

// A path after "hdd0:": NAME or NAME,SIZE. 0, or -22 (bad name, unknown size name).
struct ApaPathRequest {
  char id[kApaIdSize + 1] = {};
  uint32_t size = 0;  // 0 when the path gives none
  uint16_t type = 0;  // 0x100 when a size is given
};
int ApaParsePath(const char* text, ApaPathRequest* request);

// The disk of a unit when it is ready, or null. A journal left pending by a failed
// write-back is replayed first; null while that cannot be done.
ApaDisk* ApaReadyDisk(int unit);
// The open partition of that unit and id, or null.
ApaOpenFile* ApaFindOpen(int unit, const char* id);
// Fills the slot's partition table from the main partition's header.
int ApaLoadParts(ApaOpenFile& slot, uint32_t start);
void ApaFillStat(const ApaHeader& header, iox_stat_t* stat);

int ApaDevctl(iop_file_t* file, const char* name, int cmd, void* arg, unsigned int arglen,
              void* buf, unsigned int buflen);
int ApaIoctl2(iop_file_t* file, int cmd, void* arg, unsigned int arglen, void* buf,
              unsigned int buflen);

// Holds the driver's semaphore for one operation.
struct ApaSemaphoreGuard {
  ApaSemaphoreGuard();
  ~ApaSemaphoreGuard();
  ApaSemaphoreGuard(const ApaSemaphoreGuard&) = delete;
  ApaSemaphoreGuard& operator=(const ApaSemaphoreGuard&) = delete;
};
