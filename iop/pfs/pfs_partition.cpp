/*
 * Presents a disk partition as the block device a volume is mounted on. Opening checks the type,
 * counts the sub-partitions and records the size of each part; later transfers and damage marks go
 * through two callbacks to the same descriptor. The device's context points back at the
 * PfsPartition, so that object must stay in place and open while a volume uses it.
 */
#include "iop/pfs/pfs_partition.h"

#include <cstring>

#include "iop/apadisk/apadisk.h"
#include "iop/platform/iomanx.h"

namespace {

int Transfer(void* context, uint32_t part, uint32_t sector, uint32_t count, void* buffer, bool write) {
  const PfsPartition* partition = static_cast<const PfsPartition*>(context);
  ApaTransferRequest request{part, sector, count, write ? 1u : 0u, buffer};
  return iomanX_ioctl2(partition->fd, kApaIoctl2TransferData, &request, sizeof request, nullptr, 0);
}

void MarkDamaged(void* context) {
  const PfsPartition* partition = static_cast<const PfsPartition*>(context);
  iomanX_ioctl2(partition->fd, kApaIoctl2SetPartitionError, nullptr, 0, nullptr, 0);
}

}  // namespace

bool PfsParsePartitionPath(const char* path, int* hddUnit, std::string* name) {
  if (path == nullptr || std::strncmp(path, "hdd", 3) != 0) return false;
  const char* at = path + 3;
  int unit = 0;
  // At most one digit is taken, and none means unit 0: "hdd:DATA" gives 0, "hdd1:DATA" gives 1,
  // "hdd10:DATA" fails at the colon test.
  if (*at >= '0' && *at <= '9') unit = *at++ - '0';
  if (*at != ':' || at[1] == '\0') return false;
  *hddUnit = unit;
  *name = at + 1;
  return true;
}

int PfsOpenPartition(const char* path, bool writable, PfsPartition* partition) {
  if (!PfsParsePartitionPath(path, &partition->hddUnit, &partition->name)) return -IO_ENODEV;
  iox_stat_t stat;
  int rc = iomanX_getstat(path, &stat);
  if (rc < 0) return rc;
  if (stat.mode != 0x0100) return -IO_EINVAL;
  const int fd = iomanX_open(path, writable ? FIO_O_RDWR : FIO_O_RDONLY);
  if (fd < 0) return fd;
  // Stored before the remaining checks so that their failure paths can close it.
  partition->fd = fd;
  const int subs = iomanX_ioctl2(fd, kApaIoctl2NumberOfSubs, nullptr, 0, nullptr, 0);
  // The main partition takes a slot as well, and partSectors holds only kPfsMaxParts.
  if (subs < 0 || static_cast<uint32_t>(subs) + 1 > kPfsMaxParts) {
    PfsClosePartition(partition);
    return subs < 0 ? subs : -IO_EIO;
  }
  partition->device = PfsBlockDevice{};
  partition->device.context = partition;
  partition->device.transfer = &Transfer;
  partition->device.markDamaged = &MarkDamaged;
  partition->device.parts = static_cast<uint32_t>(subs) + 1;
  for (int index = 0; index <= subs; ++index) {
    uint8_t arg[4] = {static_cast<uint8_t>(index), 0, 0, 0};
    const int sectors = iomanX_ioctl2(fd, kApaIoctl2GetSize, arg, sizeof arg, nullptr, 0);
    if (sectors <= 0) {
      PfsClosePartition(partition);
      return sectors < 0 ? sectors : -IO_EIO;
    }
    partition->device.partSectors[index] = static_cast<uint32_t>(sectors);
  }
  return 0;
}

void PfsClosePartition(PfsPartition* partition) {
  if (partition->fd >= 0) iomanX_close(partition->fd);
  // With the descriptor reset, a repeated close does nothing.
  partition->fd = -1;
}
