/*
 * Moves whole sectors between memory and an ATA unit, refusing ranges that pass the disk's end and
 * turning every driver failure into -IO_EIO.
 */
#include "iop/apadisk/apa_disk.h"

#include <cstring>

#include "iop/platform/atad.h"
#include "main/platform/io_common.h"

namespace {
// Added in 64 bits, since sector 0xFFFFFFFF plus 2 would wrap to 1 and seem to fit.
bool Inside(const ApaDisk& disk, uint32_t sector, uint32_t count) {
  return static_cast<uint64_t>(sector) + count <= disk.totalSectors;
}
}  // namespace

int ApaReadSectors(const ApaDisk& disk, uint32_t sector, uint32_t count, void* buf) {
  if (!Inside(disk, sector, count)) return -IO_EIO;
  return sceAtaDmaTransfer(disk.unit, buf, sector, count, ATA_DIR_READ) == 0 ? 0 : -IO_EIO;
}

int ApaWriteSectors(const ApaDisk& disk, uint32_t sector, uint32_t count, const void* buf) {
  if (!Inside(disk, sector, count)) return -IO_EIO;
  return sceAtaDmaTransfer(disk.unit, const_cast<void*>(buf), sector, count, ATA_DIR_WRITE) == 0
             ? 0
             : -IO_EIO;
}

// Writes up to four sectors at a time from a small stack buffer; 10 sectors go as 4, 4 and 2.
// After a failure, the earlier chunks stay zeroed.
int ApaZeroSectors(const ApaDisk& disk, uint32_t sector, uint32_t count) {
  uint8_t zeros[4 * 512];
  std::memset(zeros, 0, sizeof zeros);
  while (count > 0) {
    const uint32_t chunk = count < 4 ? count : 4;
    const int rc = ApaWriteSectors(disk, sector, chunk, zeros);
    if (rc != 0) return rc;
    sector += chunk;
    count -= chunk;
  }
  return 0;
}

int ApaFlushDisk(const ApaDisk& disk) { return sceAtaFlushCache(disk.unit) == 0 ? 0 : -IO_EIO; }
