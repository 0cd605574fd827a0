/*
 * Serves the "hdd" device: it turns requests on partition names into look-ups and changes of the
 * header chain, and into sector transfers within a partition's reserved area. ApadiskEntry sets up
 * the units, the open-file table and the cache and replays the journals before it registers the
 * device, whose table then leads requests to the Device functions. A request takes the semaphore,
 * gets its disk from ApaReadyDisk and its partition from ApaParsePath and ApaFindPartition; an
 * open keeps the result in a slot that file->privdata points to until close. They share the single
 * driver object, which the semaphore guards.
 */
#include "iop/apadisk/apadisk.h"

#include <cstdlib>
#include <cstring>

#include "iop/apadisk/apa_chain.h"
#include "iop/apadisk/apa_driver.h"
#include "iop/apadisk/apa_journal.h"
#include "iop/platform/atad.h"
#include "iop/platform/iop_stdio.h"
#include "iop/platform/loadcore.h"
#include "iop/platform/poweroff_iop.h"
#include "iop/platform/thsemap.h"

namespace {

ApaDriver driver;

int NotSupported() { return -1; }

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// Remove and rename call this with the semaphore still held, format after letting it go. A
// listener that made a guarded request during the first two would wait for a semaphore its own
// caller holds.
void Notify(int unit, const char* oldName, const char* newName) {
  if (driver.listener != nullptr) driver.listener(unit, oldName, newName);
}

ApaOpenFile* SlotOf(iop_file_t* file) { return static_cast<ApaOpenFile*>(file->privdata); }

ApaOpenFile* FreeSlot() {
  for (ApaOpenFile& slot : driver.files)
    if (!slot.used) return &slot;
  return nullptr;
}

// The unit's disk for requests that need the chain: -19 unless it is ready.
int ReadyDiskOf(iop_file_t* file, ApaDisk** disk) {
  *disk = ApaReadyDisk(file->unit);
  return *disk == nullptr ? -IO_ENODEV : 0;
}

// The ready disk and the parsed path of a request that names a partition.
int NamedRequest(iop_file_t* file, const char* name, ApaDisk** disk, ApaPathRequest* request) {
  if (ReadyDiskOf(file, disk) != 0) return -IO_ENODEV;
  return ApaParsePath(name, request);
}

// Empties the drive's own write cache before the power goes; headers changed only in the driver's
// cache are not written here.
void PowerOffFlush(void*) {
  iop_printf("hdd flush cache\n");
  sceAtaFlushCache(0);
}

int DeviceInit(iop_device_t*) {
  iop_sema_t sema{0, 0, 1, 1};
  driver.sema = CreateSema(&sema);
  AddPowerOffHandler(PowerOffFlush, nullptr);
  return 0;
}

int DeviceDeinit(iop_device_t*) {
  if (driver.sema > 0) DeleteSema(driver.sema);
  driver.sema = -1;
  return 0;
}

int FormatDisk(iop_file_t* file) {
  ApaSemaphoreGuard guard;
  if (file->unit < 0 || file->unit >= kApaUnits) return -IO_ENXIO;
  ApaDisk& disk = driver.disks[file->unit];
  // An unformatted disk must pass here, so ApaReadyDisk is not used; only a unit without a disk
  // (3) or with one merely found (2) is refused.
  if (disk.status >= kApaStatusLocked) return -IO_ENODEV;
  for (const ApaOpenFile& slot : driver.files)
    if (slot.used && !slot.folder && slot.unit == file->unit) return -IO_EBUSY;
  return ApaFormat(driver.cache, disk);
}

// The listener is told once the driver is free again: it may open the new partitions.
int DeviceFormat(iop_file_t* file, const char*, const char*, void*, int) {
  const int rc = FormatDisk(file);
  if (rc == 0) Notify(file->unit, nullptr, nullptr);
  return rc;
}

int DeviceOpen(iop_file_t* file, const char* name, int flags, int) {
  ApaSemaphoreGuard guard;
  ApaDisk* disk = nullptr;
  if (file->unit < 0 || file->unit >= kApaUnits || ReadyDiskOf(file, &disk) != 0) return -IO_ENODEV;
  ApaPathRequest request;
  const int parsed = ApaParsePath(name, &request);
  if (parsed != 0) return parsed;
  if (ApaFindOpen(file->unit, request.id) != nullptr) return -IO_EBUSY;
  ApaOpenFile* slot = FreeSlot();
  if (slot == nullptr) return -IO_EMFILE;
  uint32_t start = 0;
  int rc = ApaFindPartition(driver.cache, *disk, request.id, &start);
  // Only a search that ended without finding the name may create; after a read error the partition
  // might still exist. An existing partition is opened as it is, and a size in the path is
  // ignored.
  if (rc == -IO_ENOENT && (flags & FIO_O_CREAT)) {
    // A create request must say how large the partition is.
    if (request.size == 0 || request.size > disk->maxPartitionSize) return -IO_EINVAL;
    rc = ApaAllocate(driver.cache, *disk, {request.id, request.size, request.type, 0, 0, 0}, &start);
  }
  if (rc != 0) return rc;
  *slot = ApaOpenFile{};
  slot->unit = file->unit;
  std::memcpy(slot->id, request.id, sizeof slot->id);
  slot->writable = (flags & FIO_O_WRONLY) != 0;
  rc = ApaLoadParts(*slot, start);
  if (rc != 0) return rc;
  // Set last: when ApaLoadParts fails, the slot is still free for the next open.
  slot->used = true;
  file->privdata = slot;
  return 0;
}

int DeviceClose(iop_file_t* file) {
  ApaSemaphoreGuard guard;
  ApaOpenFile* slot = SlotOf(file);
  if (slot == nullptr) return -IO_EBADF;
  *slot = ApaOpenFile{};
  file->privdata = nullptr;
  return 0;
}

// Whole sectors of the reserved area, cut at its end.
int Transfer(iop_file_t* file, void* buf, int size, int direction) {
  ApaSemaphoreGuard guard;
  ApaOpenFile* slot = SlotOf(file);
  if (slot == nullptr || slot->folder) return -IO_EBADF;
  if (size % static_cast<int>(kApaSectorSize) != 0) return -IO_EINVAL;
  if (direction == ATA_DIR_WRITE && !slot->writable) return -IO_EACCES;
  // The "__mbr" partition's reserved area holds the error sectors and the journal.
  if (direction == ATA_DIR_WRITE && slot->parts[0].start == 0) return -IO_EACCES;
  // Counted in sectors: at position 8180 a request for 4096 bytes is 8 sectors, but the area ends
  // at 8184, so 4 are moved and 2048 is returned. At 8184 itself the result is 0, as at the end of
  // a file.
  uint32_t sectors = static_cast<uint32_t>(size) / kApaSectorSize;
  if (slot->position >= kApaReservedSectors) sectors = 0;
  else if (slot->position + sectors > kApaReservedSectors) sectors = kApaReservedSectors - slot->position;
  if (sectors == 0) return 0;
  const ApaDisk& disk = driver.disks[slot->unit];
  // Positions count from the start of the reserved area, which lies kApaReservedStart sectors into
  // the main partition. parts[0] is that partition's range, so reads and writes here do not reach
  // the sub-partitions.
  const uint32_t sector = slot->parts[0].start + kApaReservedStart + slot->position;
  const int rc = direction == ATA_DIR_READ ? ApaReadSectors(disk, sector, sectors, buf)
                                           : ApaWriteSectors(disk, sector, sectors, buf);
  if (rc != 0) return 0;
  slot->position += sectors;
  return static_cast<int>(sectors * kApaSectorSize);
}

int DeviceRead(iop_file_t* file, void* buf, int size) { return Transfer(file, buf, size, ATA_DIR_READ); }
int DeviceWrite(iop_file_t* file, void* buf, int size) { return Transfer(file, buf, size, ATA_DIR_WRITE); }

int DeviceLseek(iop_file_t* file, int offset, int whence) {
  ApaSemaphoreGuard guard;
  ApaOpenFile* slot = SlotOf(file);
  if (slot == nullptr || slot->folder) return -IO_EBADF;
  if (offset % static_cast<int>(kApaSectorSize) != 0 || whence == FIO_SEEK_END) return -IO_EINVAL;
  if (whence == FIO_SEEK_SET) {
    // The position may reach the end of the reserved area (8184 sectors), as a relative
    // seek may. Negative offsets would wrap the sector position; they are refused like
    // large ones.
    if (offset < 0 || offset > static_cast<int>(kApaReservedSectors * kApaSectorSize + kApaSectorSize - 1))
      return -IO_EINVAL;
    slot->position = static_cast<uint32_t>(offset) / kApaSectorSize;
    return offset;
  }
  if (whence == FIO_SEEK_CUR) {
    // Summed in 64 bits with a sign, so a step before the start shows as negative instead of
    // wrapping. From position 10, an offset of -1024 gives position 8 and returns 4096.
    const int64_t position = static_cast<int64_t>(slot->position) + offset / static_cast<int>(kApaSectorSize);
    if (position < 0 || position > kApaReservedSectors) return -IO_EINVAL;
    slot->position = static_cast<uint32_t>(position);
    return static_cast<int>(slot->position * kApaSectorSize);
  }
  return 0;
}

int DeviceRemove(iop_file_t* file, const char* name) {
  ApaSemaphoreGuard guard;
  ApaDisk* disk = nullptr;
  ApaPathRequest request;
  const int parsed = NamedRequest(file, name, &disk, &request);
  if (parsed != 0) return parsed;
  if (ApaFindOpen(file->unit, request.id) != nullptr) return -IO_EBUSY;
  if (std::strncmp(request.id, "__", 2) == 0) return -IO_EACCES;
  uint32_t start = 0;
  int rc = ApaFindPartition(driver.cache, *disk, request.id, &start);
  if (rc != 0) return rc;
  rc = ApaRemovePartition(driver.cache, *disk, start);
  if (rc == 0) Notify(file->unit, request.id, nullptr);
  return rc;
}

int DeviceDopen(iop_file_t* file, const char*) {
  ApaSemaphoreGuard guard;
  ApaDisk* disk = nullptr;
  if (ReadyDiskOf(file, &disk) != 0) return -IO_ENODEV;
  ApaOpenFile* slot = FreeSlot();
  if (slot == nullptr) return -IO_EMFILE;
  *slot = ApaOpenFile{};
  slot->used = true;
  slot->folder = true;
  slot->unit = file->unit;
  slot->nextSector = 0;
  file->privdata = slot;
  return 0;
}

int DeviceDread(iop_file_t* file, iox_dirent_t* entry) {
  ApaSemaphoreGuard guard;
  ApaOpenFile* slot = SlotOf(file);
  if (slot == nullptr) return -IO_EBADF;
  if (!slot->folder) return -IO_ENOTDIR;
  // Damage found while reading ahead is reported by the read after the last entry.
  if (slot->atEnd) return slot->readError;
  const ApaDisk& disk = driver.disks[slot->unit];
  int error = 0;
  // A read returns the entry at nextSector and looks up the one after it, so the end is known one
  // call early and atEnd answers the next call without touching the disk.
  ApaCacheBuffer* current = ApaCacheGet(driver.cache, disk, slot->nextSector, &error);
  if (current == nullptr) {
    slot->atEnd = true;
    slot->readError = error;
    return error;
  }
  if (current->header.length == 0) {
    ApaCacheRelease(driver.cache, current);
    slot->atEnd = true;
    return 0;
  }
  std::memset(entry, 0, sizeof *entry);
  ApaFillStat(current->header, &entry->stat);
  char id[kApaIdSize + 1];
  ApaGetId(current->header, id);
  if (current->header.flags & kApaFlagSub) {
    // A sub-partition is listed under its main partition's name.
    ApaCacheBuffer* main = ApaCacheGet(driver.cache, disk, current->header.main, &error);
    // An unreadable main header does not stop the listing: the entry is returned under the
    // sub-partition's own id.
    if (main != nullptr) {
      ApaGetId(main->header, id);
      ApaCacheRelease(driver.cache, main);
    }
  }
  std::memcpy(entry->name, id, sizeof id);
  ApaCacheBuffer* next = ApaChainNext(driver.cache, disk, current, &error);
  ApaCacheRelease(driver.cache, current);
  if (next == nullptr) {
    slot->atEnd = true;
    slot->readError = error;
  } else {
    slot->nextSector = next->sector;
    ApaCacheRelease(driver.cache, next);
  }
  return static_cast<int>(std::strlen(entry->name));
}

int DeviceGetstat(iop_file_t* file, const char* name, iox_stat_t* stat) {
  ApaSemaphoreGuard guard;
  ApaDisk* disk = nullptr;
  ApaPathRequest request;
  const int parsed = NamedRequest(file, name, &disk, &request);
  if (parsed != 0) return parsed;
  uint32_t start = 0;
  int rc = ApaFindPartition(driver.cache, *disk, request.id, &start);
  if (rc != 0) return rc;
  ApaCacheBuffer* buffer = ApaCacheGet(driver.cache, *disk, start, &rc);
  if (buffer == nullptr) return rc;
  ApaFillStat(buffer->header, stat);
  ApaCacheRelease(driver.cache, buffer);
  return 0;
}

int DeviceRename(iop_file_t* file, const char* oldName, const char* newName) {
  ApaSemaphoreGuard guard;
  ApaDisk* disk = nullptr;
  if (ReadyDiskOf(file, &disk) != 0) return -IO_ENODEV;
  ApaPathRequest from, to;
  int rc = ApaParsePath(oldName, &from);
  if (rc == 0) rc = ApaParsePath(newName, &to);
  if (rc != 0) return rc;
  // Cut before the search below, so that the name checked is the one ApaSetId stores.
  to.id[kApaIdSize - 1] = '\0';  // a new name keeps at most 31 characters and its NUL
  uint32_t start = 0;
  // The new name must be known to be free: a walk that fails fails the rename.
  rc = ApaFindPartition(driver.cache, *disk, to.id, &start);
  if (rc == 0) return -IO_EEXIST;
  if (rc != -IO_ENOENT) return rc;
  // An open slot holds the old name, which ApaFindOpen compares; a rename under it would let the
  // partition be opened a second time.
  if (ApaFindOpen(file->unit, from.id) != nullptr) return -IO_EBUSY;
  rc = ApaFindPartition(driver.cache, *disk, from.id, &start);
  if (rc != 0) return rc;
  rc = ApaChangeAndFlush(driver.cache, *disk, [&](ApaHeld& held) {
    int error = 0;
    ApaCacheBuffer* buffer = held.Keep(ApaCacheGet(driver.cache, *disk, start, &error));
    if (buffer == nullptr) return error;
    ApaSetId(buffer->header, to.id);
    ApaCacheMarkDirty(buffer);
    return 0;
  });
  if (rc == 0) Notify(file->unit, from.id, to.id);
  return rc;
}

int DeviceDclose(iop_file_t* file) { return DeviceClose(file); }

int DeviceIoctl(iop_file_t*, int, void*) { return NotSupported(); }
int DeviceMkdir(iop_file_t*, const char*, int) { return NotSupported(); }
int DeviceRmdir(iop_file_t*, const char*) { return NotSupported(); }
int DeviceChstat(iop_file_t*, const char*, iox_stat_t*, unsigned int) { return NotSupported(); }
int DeviceChdir(iop_file_t*, const char*) { return NotSupported(); }
int DeviceSync(iop_file_t*, const char*, int) { return NotSupported(); }
int DeviceMount(iop_file_t*, const char*, const char*, int, void*, int) { return NotSupported(); }
int DeviceUmount(iop_file_t*, const char*) { return NotSupported(); }
int64_t DeviceLseek64(iop_file_t*, int64_t, int) { return NotSupported(); }
int DeviceSymlink(iop_file_t*, const char*, const char*) { return NotSupported(); }
int DeviceReadlink(iop_file_t*, const char*, char*, unsigned int) { return NotSupported(); }

// The order is that of the fields of iop_device_ops_t. Several functions share a signature,
// DeviceRead and DeviceWrite for one, so swapping two of them would compile and send requests to
// the wrong one.
iop_device_ops_t deviceOps = {
    DeviceInit,  DeviceDeinit, DeviceFormat, DeviceOpen,   DeviceClose,   DeviceRead,
    DeviceWrite, DeviceLseek,  DeviceIoctl,  DeviceRemove, DeviceMkdir,   DeviceRmdir,
    DeviceDopen, DeviceDclose, DeviceDread,  DeviceGetstat, DeviceChstat, DeviceRename,
    DeviceChdir, DeviceSync,   DeviceMount,  DeviceUmount, DeviceLseek64, ApaDevctl,
    DeviceSymlink, DeviceReadlink, ApaIoctl2,
};

iop_device_t device = {"hdd", IOP_DT_BLOCK | IOP_DT_FSEXT, 1, "HDD", &deviceOps};

// Brings one unit up: status 3 without a disk, 2 when found, 1 when accessible.
void ProbeUnit(int unit, const ata_devinfo_t* info) {
  ApaDisk& disk = driver.disks[unit];
  // Reset first, so that a unit refused by the test below is left with the status of a missing
  // disk.
  disk = ApaDisk{};
  disk.unit = unit;
  if (info == nullptr || !info->exists || info->has_packet) return;
  disk.status = kApaStatusLocked;
  disk.totalSectors = info->total_sectors;
  disk.maxPartitionSize = ApaMaxPartitionSize(disk.totalSectors);
  disk.status = kApaStatusUnformatted;  // off the console, unlocking the disk always succeeds
  iop_printf("apadisk: disk%d: 0x%08lx sectors, max 0x%08lx\n", unit,
             static_cast<unsigned long>(disk.totalSectors), static_cast<unsigned long>(disk.maxPartitionSize));
}

// The first four bytes are not looked at, so a value there alone does not count as an error.
bool SectorClean(const uint8_t* sector) {
  for (unsigned i = 4; i < kApaSectorSize; ++i)
    if (sector[i] != 0) return false;
  return true;
}

// Replays the journal and decides whether the disk is ready.
int CheckUnit(ApaDisk& disk) {
  // Has to come before the cache reads anything: the replay writes to the disk past the cache, and
  // header 0 may be among the headers put back.
  if (ApaJournalCheck(disk) != 0) return -1;
  int error = 0;
  ApaCacheBuffer* header0 = ApaCacheGet(driver.cache, disk, 0, &error);
  uint8_t errorSector[kApaSectorSize], errorPartition[kApaSectorSize];
  const bool readable = ApaReadSectors(disk, kApaErrorSector, 1, errorSector) == 0 &&
                        ApaReadSectors(disk, kApaErrorPartitionSector, 1, errorPartition) == 0;
  if (header0 != nullptr) {
    // If header 0 cannot be had, or an error sector is unreadable or not blank, the status stays
    // at unformatted, yet the function still returns 0: the driver starts and a format remains
    // possible.
    if (readable && SectorClean(errorSector) && SectorClean(errorPartition)) {
      disk.status = kApaStatusReady;
      disk.formatVersion = header0->header.formatVersion;
    }
    ApaCacheRelease(driver.cache, header0);
  }
  iop_printf("apadisk: drive status %ld, format version %08lx\n", static_cast<long>(disk.status),
             static_cast<unsigned long>(disk.formatVersion));
  return 0;
}

}  // namespace

ApaDriver& ApaDriverState() { return driver; }

// Guards must not nest: DeviceInit gives the semaphore a count of 1, so a second guard on the same
// thread would wait for the first for ever. After DeviceDeinit the id is -1 and a guard does
// nothing.
ApaSemaphoreGuard::ApaSemaphoreGuard() {
  if (driver.sema > 0) WaitSema(driver.sema);
}
ApaSemaphoreGuard::~ApaSemaphoreGuard() {
  if (driver.sema > 0) SignalSema(driver.sema);
}

void ApaSetPartitionListener(ApaPartitionListener listener) { driver.listener = listener; }

// Takes "name" or "name,size". " A,128M" gives the id "A", the size 0x40000 and the PFS type; "A"
// alone leaves the size 0, which is enough to open a partition but not to create one. Only leading
// blanks are skipped: one before the comma belongs to the name.
int ApaParsePath(const char* text, ApaPathRequest* request) {
  *request = ApaPathRequest{};
  while (IsBlank(*text)) ++text;
  if (*text == '\0' || *text == ',') return -IO_EINVAL;
  const char* comma = std::strchr(text, ',');
  const size_t nameLength = comma == nullptr ? std::strlen(text) : static_cast<size_t>(comma - text);
  if (nameLength > static_cast<size_t>(kApaIdSize)) return -IO_EINVAL;
  std::memcpy(request->id, text, nameLength);
  if (comma == nullptr) return 0;
  const char* field = comma + 1;
  while (IsBlank(*field)) ++field;
  if (std::strlen(field) > static_cast<size_t>(kApaIdSize)) return -IO_EINVAL;
  request->size = ApaSizeFromName(field);
  if (request->size == 0) {
    iop_printf("apadisk: Error: Invalid partition size, %s.\n", field);
    return -IO_EINVAL;
  }
  request->type = kApaTypePfs;
  return 0;
}

ApaDisk* ApaReadyDisk(int unit) {
  if (unit < 0 || unit >= kApaUnits) return nullptr;
  ApaDisk& disk = driver.disks[unit];
  if (disk.status != kApaStatusReady) return nullptr;
  const unsigned failed = 1u << unit;
  if (driver.cache.failedWriteBackUnits & failed) {
    // The last write-back failed, perhaps after its journal was committed: the chain on
    // the disk may be half-written until the journal is replayed.
    if (ApaJournalReplayPending(disk) < 0) return nullptr;
    // Cleared only after a replay that did not fail; otherwise the next request tries again. The
    // cache is dropped even when nothing was pending, since its headers may hold changes that
    // never reached the disk.
    driver.cache.failedWriteBackUnits &= ~failed;
    ApaCacheInvalidate(driver.cache, unit);
  }
  return &disk;
}

// The comparison stops at kApaIdSize because an id may fill all its bytes and have no NUL.
ApaOpenFile* ApaFindOpen(int unit, const char* id) {
  for (ApaOpenFile& slot : driver.files)
    if (slot.used && !slot.folder && slot.unit == unit && std::strncmp(slot.id, id, kApaIdSize) == 0)
      return &slot;
  return nullptr;
}

int ApaLoadParts(ApaOpenFile& slot, uint32_t start) {
  int error = 0;
  ApaCacheBuffer* buffer = ApaCacheGet(driver.cache, driver.disks[slot.unit], start, &error);
  if (buffer == nullptr) return error;
  const ApaHeader& header = buffer->header;
  slot.type = header.type;
  // A damaged count is cut to the room of parts, where entry 0 is the main partition and entry i +
  // 1 is sub-partition i.
  slot.nsub = header.nsub > kApaMaxSubs ? kApaMaxSubs : header.nsub;
  slot.parts[0] = {header.start, header.length};
  for (uint32_t i = 0; i < slot.nsub; ++i) slot.parts[i + 1] = header.subs[i];
  ApaCacheRelease(driver.cache, buffer);
  return 0;
}

void ApaFillStat(const ApaHeader& header, iox_stat_t* stat) {
  std::memset(stat, 0, sizeof *stat);
  stat->mode = header.type;
  stat->attr = header.flags;
  // The byte count is split at 32 bits, and 2^32 / 512 is 2^23: a length of 0xC00000 sectors, 6
  // GiB, gives size 0x80000000 and hisize 1.
  stat->size = static_cast<uint32_t>(static_cast<uint64_t>(header.length) * kApaSectorSize);
  stat->hisize = header.length >> 23;
  std::memcpy(stat->ctime, header.created, 8);
  std::memcpy(stat->atime, header.created, 8);
  std::memcpy(stat->mtime, header.created, 8);
  stat->private_0 = (header.flags & kApaFlagSub) ? header.number : header.nsub;
  stat->private_5 = header.start;
}

int ApadiskEntry(int argc, char** argv) {
  // Defaults, kept when an option's value is out of range: "-o 40" leaves maxOpen at 1, and so
  // does a text that is no number, which strtol reads as 0.
  int maxOpen = 1, buffers = 3;
  bool readOnly = false;
  for (int i = 1; i < argc; ++i) {
    const char* option = argv[i];
    if (option[0] != '-') break;
    if (std::strcmp(option, "-r") == 0) readOnly = true;  // the disk is only read
    if (std::strcmp(option, "-o") == 0 || std::strcmp(option, "-n") == 0) {
      if (i + 1 >= argc) {
        iop_printf("apadisk: Error: Usage: %s [-o <maxOpen>] [-n <maxcache>] [-r]\n", argv[0]);
        return MODULE_NO_RESIDENT_END;
      }
      const long value = std::strtol(argv[++i], nullptr, 10);
      if (option[1] == 'o' && value >= 1 && value <= 32) maxOpen = static_cast<int>(value);
      if (option[1] == 'n' && value > 3 && value <= kApaMaxCacheBuffers) buffers = static_cast<int>(value);
    }
  }
  iop_printf("apadisk: max open = %ld, %d buffers\n", static_cast<long>(maxOpen), buffers);
  uint8_t now[8];
  ApaCurrentTime(now);
  // The stamp runs from seconds in byte 1 up to the year in bytes 6 and 7, low byte first: 0, 20,
  // 13, 7, 15, 11, 0xE7, 0x07 prints as 07:13:20 15/11/2023.
  iop_printf("apadisk: %02d:%02d:%02d %02d/%02d/%d\n", now[3], now[2], now[1], now[4], now[5],
             ApaGet16(now + 6));

  const ApaPartitionListener listener = driver.listener;
  driver = ApaDriver{};
  driver.listener = listener;
  for (int unit = 0; unit < kApaUnits; ++unit) {
    const ata_devinfo_t* info = sceAtaInit(unit);
    if (info == nullptr) {
      iop_printf("apadisk: Error: ata initialization failed.\n");
      return MODULE_RESIDENT_END;
    }
    ProbeUnit(unit, info);
    // Set after ProbeUnit, which resets the disk, and before CheckUnit, whose replay must know
    // whether it may write. Sectors laid over the reads by an earlier read-only start are dropped
    // too, or they would hide what the disk holds now.
    driver.disks[unit].readOnly = readOnly;
    ApaClearOverlay(unit);
  }
  driver.files.assign(static_cast<size_t>(maxOpen), ApaOpenFile{});
  ApaCacheInit(driver.cache, buffers);
  // CheckUnit reads header 0 through the cache set up just above. A unit without a disk is
  // skipped; a disk whose journal cannot be replayed ends the start, so the device is not
  // registered over a chain that may be half-written.
  for (ApaDisk& disk : driver.disks)
    if (disk.status <= kApaStatusUnformatted && CheckUnit(disk) != 0) return MODULE_NO_RESIDENT_END;
  // Frees the name when the driver starts a second time; on a first start there is nothing to
  // remove, so the result is not looked at.
  DelDrv("hdd");
  if (AddDrv(&device) != 0) return MODULE_NO_RESIDENT_END;
  iop_printf("apadisk: driver start.\n");
  return MODULE_RESIDENT_END;
}
