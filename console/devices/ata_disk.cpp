/*
 * Serves the console's sector reads, writes and flushes from raw image files held in a small table
 * of units. Attaching opens a file, locks it on request and records its size; the sceAta functions
 * then look up the unit under one mutex and hand transfers to a shared routine that checks the
 * range, counts writes and applies an injected failure. The write counter and the failure point
 * stay in the unit, so a flush sees the same power loss as the writes do. Power-on empties the
 * table first, makes the default image when asked, and attaches it to unit 0.
 */
#include "console/devices/ata_disk.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <mutex>

#include "console/devices/host_errors.h"
#include "console/devices/image_lock.h"
#include "iop/platform/atad.h"
#include "iop/platform/loadcore.h"
#include "main/platform/io_common.h"

namespace {

constexpr int kUnits = 2;
constexpr uint64_t kSector = 512;

// A default-constructed unit is the empty state (fd -1, info zeroed), and detaching goes back to
// exactly that.
struct AtaUnit {
  int fd = -1;
  std::string path;
  ata_devinfo_t info{};
  uint64_t writes = 0;
  uint64_t failAt = 0;  // absolute write number that fails; 0: none
  bool torn = false;
  int idlePeriod = 0;
};

// Recursive because AtaAttachImage calls AtaDetach while it already holds the lock.
std::recursive_mutex ataMutex;
AtaUnit units[kUnits];
bool driverFailing = false;
bool hostSync = true;
bool flushFailing = false;

AtaUnit* UnitOf(int device) {
  if (device < 0 || device >= kUnits) return nullptr;
  return &units[device];
}

bool AllZero(const unsigned char* bytes, size_t length) {
  for (size_t i = 0; i < length; ++i)
    if (bytes[i] != 0) return false;
  return true;
}

// True when the host file holds no data in the range (a hole of a sparse image): it
// already reads as zeros, so writing zeros there would only make the image less sparse.
bool IsHole(const AtaUnit& unit, off_t offset, size_t length) {
  // SEEK_DATA gives the first stored byte at or after offset. For 4096 bytes at 8192, the range is
  // a hole only if that byte lies at 12288 or later. Moving the file position does no harm, as
  // transfers pass their own offsets.
  const off_t data = lseek(unit.fd, offset, SEEK_DATA);
  // Errors other than ENXIO count as data, so the zeros are written rather than skipped.
  if (data < 0) return errno == ENXIO;  // no data from offset to the end
  return data >= offset + static_cast<off_t>(length);
}

// Sector transfers use the host's positioned reads and writes; a short read past the
// written part of a sparse file reads zeros.
int Transfer(AtaUnit& unit, void* buf, uint32_t lba, uint32_t count, int dir) {
  if (unit.fd < 0) return -IO_ENODEV;
  // The sum is taken in 64 bits: sector 0xFFFFFFFF plus a count of 1 would wrap to 0 in 32 bits
  // and pass the check.
  if (static_cast<uint64_t>(lba) + count > unit.info.total_sectors) return -IO_EIO;
  auto* bytes = static_cast<unsigned char*>(buf);
  const off_t offset = static_cast<off_t>(lba) * static_cast<off_t>(kSector);
  const size_t length = static_cast<size_t>(count) * kSector;
  if (dir == ATA_DIR_READ) {
    size_t done = 0;
    while (done < length) {
      const ssize_t got = pread(unit.fd, bytes + done, length - done, offset + static_cast<off_t>(done));
      if (got < 0) return -IO_EIO;
      // End of file: pread would keep returning 0 here, so the rest is filled in one go and the
      // loop left.
      if (got == 0) {
        std::memset(bytes + done, 0, length - done);
        break;
      }
      done += static_cast<size_t>(got);
    }
    return 0;
  }
  // One count per transfer, whatever its length, taken before the outcome is known: failed writes
  // and skipped zeros count, while out-of-range requests never get here.
  ++unit.writes;
  size_t toWrite = length;
  // The comparison is >= so that the failure lasts. With failAt 3, writes 1 and 2 succeed, write 3
  // fails, and so do 4 and later.
  bool failing = unit.failAt != 0 && unit.writes >= unit.failAt;
  if (failing) {
    // Only the write that hits failAt exactly can be torn; it goes on with one sector, and later
    // ones store nothing.
    if (!(unit.torn && unit.writes == unit.failAt)) return -IO_EIO;
    toWrite = kSector;
  }
  // A failing write must not take this shortcut, as it would then report success. The buffer is
  // tested first, so a write with data in it needs no lseek.
  if (!failing && AllZero(bytes, toWrite) && IsHole(unit, offset, toWrite)) return 0;
  size_t done = 0;
  while (done < toWrite) {
    const ssize_t put = pwrite(unit.fd, bytes + done, toWrite - done, offset + static_cast<off_t>(done));
    if (put <= 0) return -IO_EIO;
    done += static_cast<size_t>(put);
  }
  return failing ? -IO_EIO : 0;
}

std::string ImagePathFor(const ConsoleSettings& settings) {
  if (settings.hddImage.empty()) return {};
  if (settings.hddImage[0] == '/') return settings.hddImage;
  return settings.folder + "/" + settings.hddImage;
}

}  // namespace

int AtaCreateImage(const std::string& path, uint64_t bytes) {
  const int fd = open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return -IO_EIO;
  // The size is rounded down to whole sectors: 1000 bytes become 512. Growing the file with
  // ftruncate writes no data, which keeps it sparse.
  int rc = ftruncate(fd, static_cast<off_t>(bytes - bytes % kSector));
  if (rc == 0) rc = fsync(fd);  // the new image is on the host's disk when this returns
  if (close(fd) != 0) rc = -1;
  return rc == 0 ? 0 : -IO_EIO;
}

int AtaAttachImage(int device, const std::string& path, bool readOnly, bool lockImage) {
  std::lock_guard<std::recursive_mutex> guard(ataMutex);
  AtaUnit* unit = UnitOf(device);
  if (unit == nullptr) return -IO_ENODEV;
  // The old image goes first, so a failed attach leaves the unit empty instead of still serving
  // the previous image.
  AtaDetach(device);
  const int fd = open(path.c_str(), (readOnly ? O_RDONLY : O_RDWR) | O_CLOEXEC);
  if (fd < 0) return ConsoleErrorFromErrno(errno);
  struct stat status {};
  if (fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
    const bool folder = S_ISDIR(status.st_mode);
    close(fd);
    return folder ? -IO_EISDIR : -IO_EIO;
  }
  // The lock is taken before the unit is filled in; when it is refused, the descriptor is closed
  // and the unit stays empty.
  const int locked =
      lockImage ? TakeImageLock(fd, readOnly ? ImageLockKind::kShared : ImageLockKind::kExclusive) : 0;
  if (locked < 0) {
    close(fd);
    return locked;
  }
  // A partial sector at the end is left out: a file of 1300 bytes gives 2 sectors.
  uint64_t sectors = static_cast<uint64_t>(status.st_size) / kSector;
  // Without the cap, a 2 TiB image (0x100000000 sectors) would become 0 sectors in the cast below.
  if (sectors > 0xFFFFFFFFull) sectors = 0xFFFFFFFFull;  // the disk's sector numbers are 32-bit
  unit->fd = fd;
  unit->path = path;
  unit->info = ata_devinfo_t{1, 0, static_cast<uint32_t>(sectors), 0};
  unit->writes = 0;
  unit->failAt = 0;
  return 0;
}

void AtaDetach(int device) {
  std::lock_guard<std::recursive_mutex> guard(ataMutex);
  AtaUnit* unit = UnitOf(device);
  if (unit == nullptr) return;
  if (unit->fd >= 0) close(unit->fd);
  *unit = AtaUnit{};
}

std::string AtaImagePath(int device) {
  std::lock_guard<std::recursive_mutex> guard(ataMutex);
  const AtaUnit* unit = UnitOf(device);
  return unit == nullptr ? std::string() : unit->path;
}

void AtaFailWrite(int device, uint64_t n, bool torn) {
  std::lock_guard<std::recursive_mutex> guard(ataMutex);
  AtaUnit* unit = UnitOf(device);
  if (unit == nullptr) return;
  // Turns the relative n into an absolute write number. After 1 write, n = 2 gives failAt 3: the
  // next write passes and the one after it fails. Zero removes the fault.
  unit->failAt = n == 0 ? 0 : unit->writes + n;
  unit->torn = torn;
}

void AtaClearFault(int device) { AtaFailWrite(device, 0); }

uint64_t AtaWriteCount(int device) {
  std::lock_guard<std::recursive_mutex> guard(ataMutex);
  const AtaUnit* unit = UnitOf(device);
  return unit == nullptr ? 0 : unit->writes;
}

void AtaSetDriverFailing(bool failing) { driverFailing = failing; }
void AtaSetHostSync(bool on) { hostSync = on; }
void AtaSetFlushFailing(bool failing) { flushFailing = failing; }

bool AtaPowerOn(const ConsoleSettings& settings, bool createMissing) {
  AtaPowerOff();
  const std::string path = ImagePathFor(settings);
  if (path.empty()) return false;
  bool made = false;
  // The image is built under a temporary name and renamed when complete, so a failure halfway
  // leaves no partial file under the real name that a later power-on would accept as the disk.
  if (createMissing && settings.hddImage == kDefaultHddImage && access(path.c_str(), F_OK) != 0) {
    const std::string partial = path + ".new";
    made = AtaCreateImage(partial, settings.hddSizeBytes) == 0 && std::rename(partial.c_str(), path.c_str()) == 0;
    if (!made) {
      std::remove(partial.c_str());
      std::fprintf(stderr, "kestrel: cannot create the disk image %s\n", path.c_str());
    }
  }
  // Only an image in use is reported here; a missing one simply leaves unit 0 empty.
  if (AtaAttachImage(0, path) == -IO_EBUSY)
    std::fprintf(stderr, "kestrel: %s; the hard disk stays unconnected\n", ImageInUseMessage(path).c_str());
  // Tells whether an image was made, not whether one is attached.
  return made;
}

void AtaPowerOff() {
  for (int device = 0; device < kUnits; ++device) AtaDetach(device);
}

ata_devinfo_t* sceAtaInit(int device) {
  std::lock_guard<std::recursive_mutex> guard(ataMutex);
  if (driverFailing) return nullptr;
  AtaUnit* unit = UnitOf(device);
  if (unit == nullptr) return nullptr;
  // The pointer leads into the unit table, so a later attach or detach changes what the caller
  // sees through it.
  return &unit->info;  // info.exists is 0 for a unit without an image
}

int sceAtaDmaTransfer(int device, void* buf, uint32_t lba, uint32_t nsectors, int dir) {
  std::lock_guard<std::recursive_mutex> guard(ataMutex);
  AtaUnit* unit = UnitOf(device);
  if (unit == nullptr || buf == nullptr) return -IO_ENODEV;
  return Transfer(*unit, buf, lba, nsectors, dir);
}

int sceAtaFlushCache(int device) {
  std::lock_guard<std::recursive_mutex> guard(ataMutex);
  AtaUnit* unit = UnitOf(device);
  if (unit == nullptr || unit->fd < 0) return -IO_ENODEV;
  // After a power loss the disk answers nothing.
  if (unit->failAt != 0 && unit->writes >= unit->failAt) return -IO_EIO;
  if (flushFailing) return -IO_EIO;
  // Checked after the injected failures, so those still show when host syncing is off.
  if (!hostSync) return 0;
  return fdatasync(unit->fd) == 0 ? 0 : -IO_EIO;
}

int sceAtaIdle(int device, int period) {
  std::lock_guard<std::recursive_mutex> guard(ataMutex);
  AtaUnit* unit = UnitOf(device);
  if (unit == nullptr || unit->fd < 0) return -IO_ENODEV;
  unit->idlePeriod = period;
  return 0;
}

int sceAtaSmartSaveAttr(int device) {
  std::lock_guard<std::recursive_mutex> guard(ataMutex);
  AtaUnit* unit = UnitOf(device);
  return unit == nullptr || unit->fd < 0 ? -IO_ENODEV : 0;
}

int sceAtaSmartReturnStatus(int device) {
  std::lock_guard<std::recursive_mutex> guard(ataMutex);
  AtaUnit* unit = UnitOf(device);
  return unit == nullptr || unit->fd < 0 ? -IO_ENODEV : 0;
}

// The identification block of an image disk: a fixed text and the unit, so that two
// images are told apart only by their content, as a model disk has no serial of its own.
int sceAtaGetSceId(int device, void* data) {
  std::lock_guard<std::recursive_mutex> guard(ataMutex);
  AtaUnit* unit = UnitOf(device);
  if (unit == nullptr || unit->fd < 0 || data == nullptr) return -IO_ENODEV;
  auto* bytes = static_cast<unsigned char*>(data);
  // The caller's buffer must hold kAtaSceIdSize bytes, as the whole block is cleared first.
  std::memset(bytes, 0, kAtaSceIdSize);
  static const char kText[] = "KESTREL IMAGE DISK";
  // The 18 characters go in without their terminating zero; the unit number follows at byte 32.
  std::memcpy(bytes, kText, sizeof kText - 1);
  bytes[32] = static_cast<unsigned char>(device);
  return 0;
}

void Dev9CardStop() {}

int AtaDriverEntry(int, char**) { return MODULE_RESIDENT_END; }
