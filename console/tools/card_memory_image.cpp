#include "console/tools/card_memory_image.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "console/devices/card_journal.h"
#include "console/devices/host_errors.h"
#include "iop/platform/iomanx.h"

namespace {

constexpr off_t kLargestHeld = 64 << 20;
constexpr uint32_t kPageBytes = 512;
constexpr uint32_t kPageWithSpareBytes = 528;
constexpr uint32_t kPagesPerUnit = 8;  // changes are found in units of this many pages

// Memory for the image: fresh pages from the system, zero until written, and not
// cleared again by the vector (a resize leaves them as they are).
template <typename T>
struct ZeroPagesAllocator {
  using value_type = T;
  ZeroPagesAllocator() = default;
  template <typename U>
  ZeroPagesAllocator(const ZeroPagesAllocator<U>&) {}
  T* allocate(size_t n) {
    void* p = std::calloc(n, sizeof(T));
    if (p == nullptr) throw std::bad_alloc();
    return static_cast<T*>(p);
  }
  void deallocate(T* p, size_t) { std::free(p); }
  template <typename U>
  void construct(U* p) noexcept {
    ::new (static_cast<void*>(p)) U;
  }
  bool operator==(const ZeroPagesAllocator&) const { return true; }
};

struct MemoryImage {
  std::string hostPath;
  int fd = -1;
  bool readOnly = false;
  bool fresh = false;
  std::vector<char, ZeroPagesAllocator<char>> bytes;
  // What the file holds, kept only for the units written to since the last write-back
  // (a copy taken at the first write): the old bytes the journal needs.
  std::unique_ptr<char[]> onDisk;
  std::vector<bool> touched;
  uint32_t stride = kPageBytes;
  struct stat info {};
  bool written = true;
  bool loaded = false;
  // A write-back failed and its old bytes could not be put back either: the file may
  // hold a mix until the journal it left is rolled back.
  bool mixed = false;
};
MemoryImage gImage;
int gFailAt = 0;  // tests: the range write that fails (0: none)

struct Position {
  int64_t at = 0;
};

size_t UnitBytes() { return size_t{gImage.stride} * kPagesPerUnit; }

// The ranges (whole units of pages, contiguous ones joined) where bytes differ from onDisk.
std::vector<CardRange> ChangedRanges() {
  // A fresh image is written whole (it has no old bytes to keep).
  if (gImage.fresh) return {{0, gImage.bytes.size()}};
  std::vector<CardRange> ranges;
  const size_t unit = UnitBytes();
  for (size_t at = 0; at < gImage.bytes.size(); at += unit) {
    const size_t length = std::min(unit, gImage.bytes.size() - at);
    if (!gImage.touched[at / unit] ||
        std::memcmp(gImage.bytes.data() + at, gImage.onDisk.get() + at, length) == 0)
      continue;
    if (!ranges.empty() && ranges.back().offset + ranges.back().length == at) ranges.back().length += length;
    else ranges.push_back({at, length});
  }
  return ranges;
}

int WriteRanges(const char* from, const std::vector<CardRange>& ranges) {
  for (const CardRange& range : ranges) {
    if (gFailAt > 0 && --gFailAt == 0) return -IO_EIO;
    const int rc = WriteImageRange(gImage.fd, from + range.offset, range.length, range.offset);
    if (rc < 0) return rc;
  }
  return fdatasync(gImage.fd) == 0 ? 0 : ConsoleErrorFromErrno(errno);
}

// A full host disk stays -IO_ENOSPC, so that a program can say so; anything else is -IO_EIO.
int WriteBackFailure(int rc) { return rc == -IO_ENOSPC ? rc : -IO_EIO; }

int WriteBack() {
  if (gImage.readOnly) return 0;
  // The journal an earlier failure left goes back first: the file then holds the old
  // bytes again, which the new journal keeps.
  if (gImage.mixed) {
    if (RecoverCardJournal(gImage.fd, gImage.hostPath) < 0) {
      gImage.written = false;
      return -IO_EIO;
    }
    gImage.mixed = false;
  }
  const std::vector<CardRange> ranges = ChangedRanges();
  if (ranges.empty()) return 0;
  int rc = gImage.fresh ? 0
                        : WriteCardJournal(gImage.hostPath, EncodeCardJournal(gImage.onDisk.get(), gImage.bytes.size(),
                                                                              gImage.stride, ranges));
  if (rc == 0) {
    rc = WriteRanges(gImage.bytes.data(), ranges);
    // On an error the old bytes go back now; when even that fails the journal stays,
    // and the next write-back (or the next open) rolls the card back. (A fresh image is
    // only thrown away.)
    if (rc < 0 && !gImage.fresh) {
      if (WriteRanges(gImage.onDisk.get(), ranges) == 0) RemoveCardJournal(gImage.hostPath);
      else gImage.mixed = true;
    }
  }
  if (rc == 0 && !gImage.fresh) rc = RemoveCardJournal(gImage.hostPath);
  if (rc == 0) gImage.touched.assign(gImage.touched.size(), false);
  gImage.written = gImage.written && rc == 0;
  return rc == 0 ? 0 : WriteBackFailure(rc);
}

// The path goes unused: whatever name follows the device, the one loaded image is opened, with a
// fresh offset of 0.
int Open(iop_file_t* file, const char*, int flags, int) {
  if (gImage.readOnly && (flags & FIO_O_WRONLY)) return -IO_EROFS;
  file->privdata = new Position;
  return 0;
}

int Close(iop_file_t* file) {
  delete static_cast<Position*>(file->privdata);
  return WriteBack();
}

int Read(iop_file_t* file, void* buffer, int size) {
  Position* p = static_cast<Position*>(file->privdata);
  // Seek64 lets the offset go past the end, so the remainder can be negative; it then counts as
  // nothing left and the read returns 0.
  const int64_t left = static_cast<int64_t>(gImage.bytes.size()) - p->at;
  const int64_t count = size < 0 ? 0 : std::min<int64_t>(size, left < 0 ? 0 : left);
  if (count > 0) std::memcpy(buffer, gImage.bytes.data() + p->at, static_cast<size_t>(count));
  p->at += count;
  return static_cast<int>(count);
}

// Writes stay inside the image: a card image never grows.
int Write(iop_file_t* file, void* buffer, int size) {
  if (gImage.readOnly) return -IO_EROFS;
  Position* p = static_cast<Position*>(file->privdata);
  if (size < 0 || p->at + size > static_cast<int64_t>(gImage.bytes.size())) return -IO_ENOSPC;
  const size_t unit = UnitBytes();
  for (size_t u = static_cast<size_t>(p->at) / unit; size > 0 && u <= static_cast<size_t>(p->at + size - 1) / unit; ++u) {
    if (gImage.fresh || gImage.touched[u]) continue;
    const size_t start = u * unit;
    std::memcpy(gImage.onDisk.get() + start, gImage.bytes.data() + start, std::min(unit, gImage.bytes.size() - start));
    gImage.touched[u] = true;
  }
  std::memcpy(gImage.bytes.data() + p->at, buffer, static_cast<size_t>(size));
  p->at += size;
  return size;
}

int64_t Seek64(iop_file_t* file, int64_t offset, int whence) {
  Position* p = static_cast<Position*>(file->privdata);
  const int64_t base = whence == FIO_SEEK_SET ? 0 : whence == FIO_SEEK_CUR ? p->at : static_cast<int64_t>(gImage.bytes.size());
  if (base + offset < 0) return -IO_EINVAL;
  p->at = base + offset;
  return p->at;
}

int Seek(iop_file_t* file, int offset, int whence) {
  const int64_t at = Seek64(file, offset, whence);
  return at > 0x7FFFFFFF ? -IO_EINVAL : static_cast<int>(at);
}

int GetStat(iop_file_t*, const char*, iox_stat_t* stat) {
  std::memset(stat, 0, sizeof *stat);
  stat->mode = 0x2000 | 0x1FF;
  stat->size = static_cast<uint32_t>(gImage.bytes.size());
  const uint64_t inode = static_cast<uint64_t>(gImage.info.st_ino);
  stat->private_0 = static_cast<uint32_t>(inode & 0xFFFFFFFFu);
  stat->private_1 = static_cast<uint32_t>(inode >> 32);
  stat->private_2 = static_cast<uint32_t>(gImage.info.st_dev);
  return 0;
}

// The driver's syncs along the way write nothing: the card is written back once, when
// the driver closes the image at the end of the command, so that a command changes the
// card as a whole.
int Sync(iop_file_t*, const char*, int) { return 0; }
int Nothing(iop_device_t*) { return 0; }

iop_device_ops_t gOps = [] {
  iop_device_ops_t ops{};
  ops.init = Nothing;
  ops.deinit = Nothing;
  ops.open = Open;
  ops.close = Close;
  ops.read = Read;
  ops.write = Write;
  ops.lseek = Seek;
  ops.lseek64 = Seek64;
  ops.getstat = GetStat;
  ops.sync = Sync;
  return ops;
}();
iop_device_t gDevice = {kMemoryImageDevice, IOP_DT_FS | IOP_DT_FSEXT, 1, "card image in memory", &gOps};

}  // namespace

int LoadMemoryImage(int fd, const std::string& hostPath, bool readOnly, bool fresh) {
  gImage = MemoryImage{};
  gImage.hostPath = hostPath;
  gImage.fresh = fresh;
  gImage.fd = fd;
  gImage.readOnly = readOnly;
  // Cards of up to 64 MiB are held in memory; larger images are served from the file.
  bool ok = fd >= 0 && fstat(fd, &gImage.info) == 0 && S_ISREG(gImage.info.st_mode) &&
            gImage.info.st_size <= kLargestHeld;
  if (ok) gImage.bytes.resize(static_cast<size_t>(gImage.info.st_size));
  // A fresh image holds zeros, as the new memory does.
  for (size_t done = 0; ok && !fresh && done < gImage.bytes.size();) {
    const ssize_t got = pread(fd, gImage.bytes.data() + done, gImage.bytes.size() - done, static_cast<off_t>(done));
    ok = got > 0;
    if (ok) done += static_cast<size_t>(got);
  }
  if (!ok) return -1;
  if (readOnly) ApplyCardJournal(hostPath, gImage.bytes.data(), gImage.bytes.size());
  gImage.stride = gImage.bytes.size() % kPageWithSpareBytes == 0 ? kPageWithSpareBytes : kPageBytes;
  // Left uninitialised: only the pages of units written to are ever touched.
  gImage.onDisk.reset(new char[gImage.bytes.size()]);
  gImage.touched.assign((gImage.bytes.size() + UnitBytes() - 1) / UnitBytes(), false);
  DelDrv(kMemoryImageDevice);
  gImage.loaded = AddDrv(&gDevice) == 0;
  return gImage.loaded ? 0 : -1;
}

bool MemoryImageBytes(const unsigned char** bytes, size_t* size) {
  if (!gImage.loaded) return false;
  *bytes = reinterpret_cast<const unsigned char*>(gImage.bytes.data());
  *size = gImage.bytes.size();
  return true;
}

bool MemoryImageWritten() { return gImage.written; }

void FailMemoryImageWriteAt(int n) { gFailAt = n; }

int WriteBackMemoryImage() {
  if (!gImage.loaded) return 0;
  const int rc = WriteBack();
  if (rc == 0) gImage.written = true;  // a later write-back that succeeds covers the earlier one
  return rc;
}
