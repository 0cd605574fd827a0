#include "console/tools/card_memory_image.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "console/tools/image_replace.h"
#include "iop/platform/iomanx.h"

namespace {

constexpr size_t kChunk = 4096;  // changes are tracked in chunks of this size
constexpr off_t kLargestHeld = 64 << 20;

struct MemoryImage {
  std::string hostPath;
  bool readOnly = false;
  std::vector<char> bytes;
  std::vector<bool> dirty;  // per chunk
  struct stat info {};
  bool written = true;
  // The descriptor that holds the image's lock, and how a new file is locked (none for
  // a caller that holds the lock on a descriptor of its own).
  int lockFd = -1;
  ImageRelock relock = nullptr;
};
MemoryImage gImage;

struct Position {
  int64_t at = 0;
};

// The whole image is written as a new file that replaces the old one, so that an
// interrupted write-back leaves the image as it was.
int WriteBack() {
  if (gImage.readOnly) return 0;
  bool any = false;
  for (bool d : gImage.dirty) any = any || d;
  if (!any) return 0;
  const int rc = ReplaceImageFile(gImage.hostPath, gImage.bytes.data(), gImage.bytes.size(), gImage.relock,
                                  &gImage.lockFd);
  if (rc == 0) gImage.dirty.assign(gImage.dirty.size(), false);
  gImage.written = gImage.written && rc == 0;
  return rc;
}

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
  std::memcpy(gImage.bytes.data() + p->at, buffer, static_cast<size_t>(size));
  for (int64_t chunk = p->at / kChunk; size > 0 && chunk <= (p->at + size - 1) / static_cast<int64_t>(kChunk); ++chunk)
    gImage.dirty[static_cast<size_t>(chunk)] = true;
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

int Sync(iop_file_t*, const char*, int) { return WriteBack(); }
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

int LoadMemoryImage(const std::string& hostPath, bool readOnly) {
  gImage = MemoryImage{};
  gImage.hostPath = hostPath;
  gImage.readOnly = readOnly;
  const int fd = open(hostPath.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return -1;
  // Cards of up to 64 MiB are held in memory; larger images are served from the file.
  bool ok = fstat(fd, &gImage.info) == 0 && S_ISREG(gImage.info.st_mode) && gImage.info.st_size <= kLargestHeld;
  if (ok) gImage.bytes.resize(static_cast<size_t>(gImage.info.st_size));
  for (size_t done = 0; ok && done < gImage.bytes.size();) {
    const ssize_t got = pread(fd, gImage.bytes.data() + done, gImage.bytes.size() - done, static_cast<off_t>(done));
    ok = got > 0;
    if (ok) done += static_cast<size_t>(got);
  }
  close(fd);
  // A writable command needs a writable file: otherwise the file itself is served, and
  // the driver meets the refusal where it always does.
  if (!ok || (!readOnly && access(hostPath.c_str(), W_OK) != 0)) return -1;
  gImage.dirty.assign((gImage.bytes.size() + kChunk - 1) / kChunk, false);
  DelDrv(kMemoryImageDevice);
  return AddDrv(&gDevice) == 0 ? 0 : -1;
}

bool MemoryImageWritten() { return gImage.written; }

void HoldMemoryImageLock(int fd, ImageRelock relock) {
  if (gImage.lockFd >= 0 && gImage.lockFd != fd) close(gImage.lockFd);
  gImage.lockFd = fd;
  gImage.relock = relock;
}

int WriteBackMemoryImage() {
  const int rc = WriteBack();
  if (rc == 0) gImage.written = true;  // a later write-back that succeeds covers the earlier one
  return rc;
}

bool MemoryImageChanged() {
  for (bool d : gImage.dirty)
    if (d) return true;
  return false;
}
