// The hard-disk library over the partition driver ("hdd0:") and the partition
// file-system driver ("pfs:"). Partitions are made in power-of-two pieces from 128 MB up
// to the disk's largest partition size: the largest piece is the main partition, the
// others its sub-partitions. Each step is one journalled change of the partition driver;
// a step that fails undoes the steps before it.
#include "main/platform/libhdd.h"

#include <cstdio>
#include <cstring>

#include "iop/apadisk/apa_header.h"
#include "iop/apadisk/apadisk.h"
#include "main/platform/filexio.h"

namespace {

constexpr int kStepMb = 128;
constexpr int kLargestSizeMb = 32768;  // the largest size name the driver knows
constexpr int kMaxPieces = 65;         // a main partition and 64 sub-partitions
constexpr int kPfsUnits = 4;
constexpr int kStatusReady = 0;
constexpr int kStatusNoDisk = 3;

int DiskStatus() { return fileXioDevctl("hdd0:", kApaDevctlStatus, nullptr, 0, nullptr, 0); }

int LargestPieceMb() {
  const int sectors = fileXioDevctl("hdd0:", kApaDevctlMaxSectors, nullptr, 0, nullptr, 0);
  if (sectors <= 0) return -IO_ENODEV;
  const int mb = sectors / 2048;
  return mb > kLargestSizeMb ? kLargestSizeMb : mb;
}

// The size name the driver takes ("128M" ... "32G").
void SizeName(int mb, char* out, size_t size) {
  if (mb >= 1024) std::snprintf(out, size, "%dG", mb / 1024);
  else std::snprintf(out, size, "%dM", mb);
}

// Splits mb (a multiple of 128) into power-of-two pieces of at most largest MB, largest
// first: the number of pieces, or -22 when more than a partition can hold.
int SplitIntoPieces(int mb, int largest, int pieces[kMaxPieces]) {
  int count = 0;
  while (mb > 0) {
    if (count == kMaxPieces) return -IO_EINVAL;
    int piece = kStepMb;
    while (piece * 2 <= mb && piece * 2 <= largest) piece *= 2;
    pieces[count++] = piece;
    mb -= piece;
  }
  return count;
}

int RoundUpToStep(int mb) { return (mb + kStepMb - 1) / kStepMb * kStepMb; }

// Adds the pieces as sub-partitions of the open partition; on a failure removes the ones
// it added. 0 or the driver's negative code.
int AddSubPartitions(int fd, const int* pieces, int count) {
  for (int i = 0; i < count; ++i) {
    char size[8];
    SizeName(pieces[i], size, sizeof size);
    const int rc = fileXioIoctl2(fd, kApaIoctl2AddSub, size, static_cast<unsigned>(std::strlen(size) + 1), nullptr, 0);
    if (rc < 0) {
      for (int added = 0; added < i; ++added) fileXioIoctl2(fd, kApaIoctl2DeleteLastSub, nullptr, 0, nullptr, 0);
      return rc;
    }
  }
  return 0;
}

// A writable mount makes the file system take in sub-partitions added since it was
// made; the first free pfs unit from the last one down serves for that.
void LetFileSystemGrow(const char* path) {
  for (int unit = kPfsUnits - 1; unit >= 0; --unit) {
    char device[8];
    std::snprintf(device, sizeof device, "pfs%d:", unit);
    if (fileXioMount(device, path, 0) < 0) continue;
    fileXioUmount(device);
    return;
  }
}

const char* GroupPrefix(int group) {
  switch (group) {
    case HDD_GROUP_SYSTEM: return "__";
    case HDD_GROUP_COMMON: return "+";
    default: return "";
  }
}

int GroupOfName(const char* name) {
  if (std::strncmp(name, "__", 2) == 0) return HDD_GROUP_SYSTEM;
  if (name[0] == '+') return HDD_GROUP_COMMON;
  return HDD_GROUP_PLAIN;
}

}  // namespace

int hddCheckPresent() {
  const int status = DiskStatus();
  return status >= 0 && status < kStatusNoDisk ? 0 : -1;
}

int hddCheckFormatted() { return DiskStatus() == kStatusReady ? 0 : -1; }

// The partition file-system driver makes the file systems of the system partitions the
// format creates (it follows the partition driver's formats).
int hddFormat() {
  const int rc = fileXioFormat("hdd0:", nullptr, nullptr, 0);
  return rc < 0 ? rc : 0;
}

int hddMakeFilesystem(int sizeMb, const char* name, int group) {
  if (sizeMb < kStepMb || sizeMb % kStepMb != 0 || name == nullptr || name[0] == '\0') return -IO_EINVAL;
  char whole[HDD_MAX_NAME + 1];
  if (std::snprintf(whole, sizeof whole, "%s%s", GroupPrefix(group), name) >= static_cast<int>(sizeof whole))
    return -IO_EINVAL;
  if (std::strchr(whole, ',') != nullptr) return -IO_EINVAL;
  const int largest = LargestPieceMb();
  if (largest < 0) return largest;
  int pieces[kMaxPieces];
  const int count = SplitIntoPieces(sizeMb, largest, pieces);
  if (count < 0) return count;
  char path[64];
  std::snprintf(path, sizeof path, "hdd0:%s", whole);
  iox_stat_t stat;
  // Opening with create would open an existing partition and the format would empty it.
  if (fileXioGetStat(path, &stat) == 0) return -IO_EEXIST;
  char createPath[80], size[8];
  SizeName(pieces[0], size, sizeof size);
  std::snprintf(createPath, sizeof createPath, "%s,%s", path, size);
  const int fd = fileXioOpen(createPath, FIO_O_RDWR | FIO_O_CREAT);
  if (fd < 0) return fd;
  int rc = AddSubPartitions(fd, pieces + 1, count - 1);
  fileXioClose(fd);
  if (rc == 0) rc = fileXioFormat("pfs:", path, nullptr, 0);
  if (rc < 0) {
    fileXioRemove(path);
    return rc;
  }
  return sizeMb;
}

int hddExpandFilesystem(const t_hddFilesystem* fs, int extraMb) {
  if (fs == nullptr || extraMb <= 0) return -IO_EINVAL;
  const int mb = RoundUpToStep(extraMb);
  const int largest = LargestPieceMb();
  if (largest < 0) return largest;
  int pieces[kMaxPieces];
  const int count = SplitIntoPieces(mb, largest, pieces);
  if (count < 0) return count;
  const int fd = fileXioOpen(fs->filename, FIO_O_RDWR);
  if (fd < 0) return fd;
  const int subs = fileXioIoctl2(fd, kApaIoctl2NumberOfSubs, nullptr, 0, nullptr, 0);
  int rc = subs;
  if (rc >= 0) rc = subs + count > kMaxPieces - 1 ? -IO_EFBIG : AddSubPartitions(fd, pieces, count);
  fileXioClose(fd);
  if (rc < 0) return rc;
  LetFileSystemGrow(fs->filename);
  return mb;
}

int hddGetFilesystemList(t_hddFilesystem list[], int max) {
  const int fd = fileXioDopen("hdd0:");
  if (fd < 0) return fd;
  int count = 0;
  iox_dirent_t entry;
  int rc;
  while ((rc = fileXioDread(fd, &entry)) > 0) {
    entry.name[sizeof entry.name - 1] = '\0';
    if (entry.stat.mode != kApaTypePfs) continue;
    const uint64_t bytes = (static_cast<uint64_t>(entry.stat.hisize) << 32) | entry.stat.size;
    const int mb = static_cast<int>(bytes >> 20);
    if ((entry.stat.attr & 1) != 0) {  // a sub-partition: counted with its main partition
      for (int i = count - 1; i >= 0; --i) {
        if (std::strcmp(list[i].filename + 5, entry.name) != 0) continue;
        list[i].sizeMb += mb;
        list[i].subCount += 1;
        break;
      }
      continue;
    }
    if (count == max || std::strlen(entry.name) > HDD_MAX_NAME) continue;
    t_hddFilesystem& fs = list[count++];
    fs = t_hddFilesystem{};
    fs.fileSystemGroup = GroupOfName(entry.name);
    const size_t prefix = std::strlen(GroupPrefix(fs.fileSystemGroup));
    std::snprintf(fs.name, sizeof fs.name, "%s", entry.name + prefix);
    std::snprintf(fs.filename, sizeof fs.filename, "hdd0:%s", entry.name);
    fs.sizeMb = mb;
  }
  fileXioDclose(fd);
  return rc < 0 ? rc : count;
}
