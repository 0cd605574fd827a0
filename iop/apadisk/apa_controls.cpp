// The partition driver's device controls (disk-wide) and its requests on an open
// partition.
#include <cstring>

#include "iop/apadisk/apa_chain.h"
#include "iop/apadisk/apa_driver.h"
#include "iop/platform/atad.h"
#include "iop/platform/iop_stdio.h"

namespace {

// Transfers go by whole sectors, so all 512 bytes are read to get the first four, decoded as
// little-endian. A failed read leaves `word` untouched, so callers test the result before using
// it.
int ReadFirstWord(const ApaDisk& disk, uint32_t sector, uint32_t* word) {
  uint8_t bytes[kApaSectorSize];
  if (ApaReadSectors(disk, sector, 1, bytes) != 0) return -IO_EIO;
  *word = ApaGet32(bytes);
  return 0;
}

// The other 508 bytes of the sector are written as zero too, so storing the word 0 leaves the
// whole sector zero. That is how a mark is removed.
int WriteFirstWord(const ApaDisk& disk, uint32_t sector, uint32_t word) {
  uint8_t bytes[kApaSectorSize];
  std::memset(bytes, 0, sizeof bytes);
  ApaPut32(bytes, word);
  return ApaWriteSectors(disk, sector, 1, bytes);
}

// The partition named in the path swaps names with "_tmp": "_tmp" takes its id and
// passwords, and it becomes "_tmp" with cleared passwords.
int SwapWithTmp(ApaDisk& disk, const char* path) {
  ApaPathRequest request;
  const int parsed = ApaParsePath(path, &request);
  if (parsed != 0) return parsed;
  // Names with two leading underscores, such as "__mbr" and "__common", may not be swapped.
  if (std::strncmp(request.id, "__", 2) == 0) return -IO_EINVAL;
  ApaDriver& driver = ApaDriverState();
  uint32_t given = 0, tmp = 0;
  if (ApaFindPartition(driver.cache, disk, request.id, &given) != 0 ||
      ApaFindPartition(driver.cache, disk, "_tmp", &tmp) != 0)
    return -IO_ENOENT;
  return ApaChangeAndFlush(driver.cache, disk, [&](ApaHeld& held) {
    int error = 0;
    // Both headers are fetched before either is edited, so a failure on the second one returns
    // with neither changed.
    ApaCacheBuffer* a = held.Keep(ApaCacheGet(driver.cache, disk, given, &error));
    if (a == nullptr) return error;
    ApaCacheBuffer* t = held.Keep(ApaCacheGet(driver.cache, disk, tmp, &error));
    if (t == nullptr) return error;
    // The id and passwords have to be copied out first, because the lines below overwrite them in
    // the given partition's header.
    std::memcpy(t->header.id, a->header.id, kApaIdSize);
    std::memcpy(t->header.password1, a->header.password1, 8);
    std::memcpy(t->header.password2, a->header.password2, 8);
    ApaSetId(a->header, "_tmp");
    std::memset(a->header.password1, 0, 8);
    std::memset(a->header.password2, 0, 8);
    ApaCacheMarkDirty(a);
    ApaCacheMarkDirty(t);
    return 0;
  });
}

int SetSystemArea(ApaDisk& disk, const void* arg, unsigned int arglen) {
  if (arg == nullptr || arglen < sizeof(ApaSystemArea)) return -IO_EINVAL;
  ApaSystemArea area;
  // Copied into a local record because `arg` is untyped and need not be aligned for the
  // structure's fields.
  std::memcpy(&area, arg, sizeof area);
  ApaDriver& driver = ApaDriverState();
  const int rc = ApaChangeAndFlush(driver.cache, disk, [&](ApaHeld& held) {
    int error = 0;
    ApaCacheBuffer* header0 = held.Keep(ApaCacheGet(driver.cache, disk, 0, &error));
    if (header0 == nullptr) return error;
    header0->header.systemStart = area.start;
    header0->header.systemSize = area.size;
    ApaCacheMarkDirty(header0);
    return 0;
  });
  if (rc == 0)
    iop_printf("apadisk: mbr start: %ld\napadisk: mbr size : %ld\n", static_cast<long>(area.start),
               static_cast<long>(area.size));
  return rc;
}

// The name of the partition marked damaged, when it still exists.
int DamagedPartitionName(ApaDisk& disk, void* buf, unsigned int buflen) {
  // Returns 1 with the name in `buf`, 0 when no existing partition is marked, or a negative error.
  // A null or empty buffer still gets the 1, just without the text.
  uint32_t start = 0;
  if (ReadFirstWord(disk, kApaErrorPartitionSector, &start) != 0) return -IO_EIO;
  if (start == 0) return 0;
  ApaDriver& driver = ApaDriverState();
  int error = 0;
  ApaCacheBuffer* current = ApaCacheGet(driver.cache, disk, 0, &error);
  // Walks the chain from header 0 holding one buffer at a time: the next header is obtained before
  // the current one is released. The step limit ends the walk even if the links form a circle.
  for (uint32_t steps = 0; current != nullptr && steps <= ApaChainLimit(disk); ++steps) {
    // The mark holds a main partition's start sector, so header 0 and sub-partitions never match
    // it.
    if (current->sector == start && current->sector != 0 && !(current->header.flags & kApaFlagSub)) {
      if (buf != nullptr && buflen > 0) {
        char id[kApaIdSize + 1];
        ApaGetId(current->header, id);
        // The text is cut to 31 characters, and `room` to the reply size. With an 8-byte buffer, 8
        // bytes are copied and the last is replaced by NUL, leaving seven characters.
        id[kApaIdSize - 1] = '\0';
        const unsigned int room = buflen < sizeof id ? buflen : static_cast<unsigned int>(sizeof id);
        std::memcpy(buf, id, room);
        static_cast<char*>(buf)[room - 1] = '\0';
      }
      ApaCacheRelease(driver.cache, current);
      return 1;
    }
    ApaCacheBuffer* next = ApaChainNext(driver.cache, disk, current, &error);
    ApaCacheRelease(driver.cache, current);
    current = next;
  }
  // Still set only when the step limit ended the walk; the last buffer must be given back then as
  // well.
  if (current != nullptr) ApaCacheRelease(driver.cache, current);
  // An incomplete walk proves nothing about the marked partition, so its mark stays. Only a walk
  // without error that found no match goes on to clear it as stale.
  if (error != 0) return error;
  return WriteFirstWord(disk, kApaErrorPartitionSector, 0) == 0 ? 0 : -IO_EIO;
}

int RawRead(ApaDisk& disk, const void* arg, unsigned int arglen, void* buf, unsigned int buflen) {
  if (arg == nullptr || arglen < sizeof(ApaSectorRange) || buf == nullptr) return -IO_EINVAL;
  ApaSectorRange range;
  std::memcpy(&range, arg, sizeof range);
  // Multiplied in 64 bits: a count of 0x800000 sectors is 2^32 bytes, which would wrap to 0 in 32
  // bits and pass for any buffer size.
  if (static_cast<uint64_t>(range.count) * kApaSectorSize > buflen) return -IO_EINVAL;
  return ApaReadSectors(disk, range.sector, range.count, buf);
}

// The argument carries a pointer to the data, not the data itself. The caller must provide count *
// 512 readable bytes there, since no length comes with it.
int RawWrite(ApaDisk& disk, const void* arg, unsigned int arglen) {
  if (arg == nullptr || arglen < sizeof(ApaSectorWrite)) return -IO_EINVAL;
  ApaSectorWrite request;
  std::memcpy(&request, arg, sizeof request);
  if (request.data == nullptr) return -IO_EINVAL;
  return ApaWriteSectors(disk, request.sector, request.count, request.data);
}

}  // namespace

int ApaDevctl(iop_file_t* file, const char*, int cmd, void* arg, unsigned int arglen, void* buf,
              unsigned int buflen) {
  // Held until the function returns, whichever return that is, so the disk state and cache cannot
  // change under a command.
  ApaSemaphoreGuard guard;
  if (file->unit < 0 || file->unit >= kApaUnits) return -IO_ENODEV;
  ApaDisk& disk = ApaDriverState().disks[file->unit];
  // Commands are sorted by how much of a disk they need. Status is answered even without one, the
  // first switch needs a disk that is present, and the second needs a ready one with a valid
  // chain.
  if (cmd == kApaDevctlStatus) return disk.status;
  if (disk.status == kApaStatusNoDisk) return -IO_ENODEV;
  switch (cmd) {
    case kApaDevctlMaxSectors: return static_cast<int>(disk.maxPartitionSize);
    case kApaDevctlTotalSectors: return static_cast<int>(disk.totalSectors);
    case kApaDevctlIdle:
      if (arg == nullptr || arglen < 1) return -IO_EINVAL;
      return sceAtaIdle(disk.unit, *static_cast<const uint8_t*>(arg));
    case kApaDevctlFlushCache: return ApaFlushDisk(disk) == 0 ? 0 : -IO_EIO;
    case kApaDevctlDev9Shutdown:
      // The SMART attributes are saved first, while the card is still running to carry the
      // command.
      sceAtaSmartSaveAttr(disk.unit);
      Dev9CardStop();
      return 0;
    case kApaDevctlFormatVersion: return static_cast<int>(disk.formatVersion);
    case kApaDevctlSmartStatus: return sceAtaSmartReturnStatus(disk.unit);
    case kApaDevctlGetTime:
      if (buf == nullptr || buflen < 8) return -IO_EINVAL;
      ApaCurrentTime(static_cast<uint8_t*>(buf));
      return 0;
    case kApaDevctlGetErrorSector: {
      uint32_t sector = 0;
      if (ReadFirstWord(disk, kApaErrorSector, &sector) != 0) return -IO_EIO;
      // Tells only whether a sector is recorded, not which one.
      return sector != 0 ? 1 : 0;
    }
    case kApaDevctlReadSectors: return RawRead(disk, arg, arglen, buf, buflen);
    case kApaDevctlWriteSectors: return RawWrite(disk, arg, arglen);
    case kApaDevctlSceId:
      if (buf == nullptr || buflen < kAtaSceIdSize) return -IO_EINVAL;
      return sceAtaGetSceId(disk.unit, buf) == 0 ? 0 : -IO_EIO;
    // Falls through to the status test below. An unknown command therefore gives -IO_ENODEV on a
    // disk that is not ready and -IO_EINVAL on one that is.
    default: break;
  }
  // The rest works on the chain.
  if (disk.status != kApaStatusReady) return -IO_ENODEV;
  switch (cmd) {
    case kApaDevctlSwapTmp: {
      // The path need not end in a NUL within the argument.
      char path[2 * kApaIdSize + 2] = {};
      // At most 65 of the 66 zeroed bytes are filled, so the last one ends the text.
      if (arg != nullptr) std::memcpy(path, arg, arglen < sizeof path - 1 ? arglen : sizeof path - 1);
      return SwapWithTmp(disk, path);
    }
    case kApaDevctlSetMbrSystem: return SetSystemArea(disk, arg, arglen);
    case kApaDevctlGetErrorPartition: return DamagedPartitionName(disk, buf, buflen);
    default: return -IO_EINVAL;
  }
}

int ApaIoctl2(iop_file_t* file, int cmd, void* arg, unsigned int arglen, void* buf, unsigned int) {
  (void)buf;
  ApaSemaphoreGuard guard;
  ApaOpenFile* slot = static_cast<ApaOpenFile*>(file->privdata);
  // A folder slot iterates over the chain and has no partition table for these requests to use.
  if (slot == nullptr || slot->folder) return -IO_EBADF;
  ApaDriver& driver = ApaDriverState();
  ApaDisk& disk = driver.disks[slot->unit];
  const uint32_t mainStart = slot->parts[0].start;
  switch (cmd) {
    case kApaIoctl2AddSub: {
      if (!slot->writable) return -IO_EACCES;
      if (slot->nsub >= kApaMaxSubs) return -IO_EFBIG;
      char name[kApaIdSize + 1] = {};
      // At most 32 of the 33 zeroed bytes are filled, so the name is terminated even when the
      // argument is not.
      if (arg != nullptr) std::memcpy(name, arg, arglen < kApaIdSize ? arglen : kApaIdSize);
      const uint32_t size = ApaSizeFromName(name);
      if (size == 0) {
        iop_printf("apadisk: Error: Invalid partition size, %s.\n", name);
        return -IO_EINVAL;
      }
      const int rc = ApaAddSubPartition(driver.cache, disk, mainStart, size);
      // The slot keeps its own copy of the partition table. It is reloaded after the chain changes
      // because `nsub` and `parts` bound the later transfers and size requests.
      return rc != 0 ? rc : ApaLoadParts(*slot, mainStart);
    }
    case kApaIoctl2DeleteLastSub: {
      if (!slot->writable) return -IO_EACCES;
      if (slot->nsub == 0) return -IO_ENOENT;
      const int rc = ApaRemoveLastSubPartition(driver.cache, disk, mainStart);
      return rc != 0 ? rc : ApaLoadParts(*slot, mainStart);
    }
    case kApaIoctl2NumberOfSubs: return static_cast<int>(slot->nsub);
    case kApaIoctl2FlushCache:
      ApaFlushDisk(disk);
      return 0;
    case kApaIoctl2TransferData: {
      if (arg == nullptr || arglen < sizeof(ApaTransferRequest)) return -IO_EINVAL;
      ApaTransferRequest request;
      std::memcpy(&request, arg, sizeof request);
      // Index 0 is the main partition and 1 to `nsub` are its sub-partitions, so an index equal to
      // `nsub` is still valid.
      if (request.index > slot->nsub) return -IO_ENODEV;
      // Sectors count from the part's own header. The main partition opens up at 8192, past its
      // reserved area, and a sub-partition at 2, just past its header.
      if (request.sector < (request.index == 0 ? kApaDataStart : kApaHeaderSectors)) return -IO_EINVAL;
      const ApaSubEntry& part = slot->parts[request.index];
      // The 64-bit sum keeps a large sector and count from wrapping to a small end. Ending exactly
      // at the part's length is allowed.
      if (static_cast<uint64_t>(request.sector) + request.count > part.length) return -IO_ENXIO;
      if (request.direction == 1 && !slot->writable) return -IO_EACCES;
      if (request.buffer == nullptr) return -IO_EINVAL;
      const uint32_t sector = part.start + request.sector;
      // Direction 1 writes; every other value reads, which is why only 1 was tested against
      // `writable`.
      const int rc = request.direction == 1
                         ? ApaWriteSectors(disk, sector, request.count, request.buffer)
                         : ApaReadSectors(disk, sector, request.count, request.buffer);
      return rc == 0 ? 0 : -IO_EIO;
    }
    case kApaIoctl2GetSize: {
      if (arg == nullptr || arglen < 4) return -IO_EINVAL;
      const uint32_t index = ApaGet32(static_cast<const uint8_t*>(arg));
      if (index > slot->nsub) return -IO_ENODEV;
      return static_cast<int>(slot->parts[index].length);
    }
    case kApaIoctl2SetPartitionError:
      return WriteFirstWord(disk, kApaErrorPartitionSector, mainStart) == 0 ? 0 : -IO_EIO;
    case kApaIoctl2GetPartitionError: {
      uint32_t marked = 0;
      if (ReadFirstWord(disk, kApaErrorPartitionSector, &marked) != 0) return -IO_EIO;
      // Asking about the partition's own mark also removes it, and the answer is then 0, as when
      // nothing is marked. The answer 1 means a different partition is marked.
      if (marked == mainStart) return WriteFirstWord(disk, kApaErrorPartitionSector, 0) == 0 ? 0 : -IO_EIO;
      return marked != 0 ? 1 : 0;
    }
    default: return -IO_EINVAL;
  }
}
