// Speed of the partition file system against plain host files of the same bytes, in the
// same run: mkfs of a 1 GiB partition, put and get of a 100 MiB file in 1 MiB writes,
// and a folder of 2,000 small files (create, list, read back). The disk image is a
// sparse 40 GB file attached to the ATA stand-in; everything goes through the drivers.
#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/scratch_folder.h"
#include "console/devices/ata_disk.h"
#include "iop/apadisk/apadisk.h"
#include "iop/pfs/pfs_driver.h"
#include "iop/platform/iomanx.h"

namespace {

// A whole multiple of kChunk, which the transfer loops rely on: they pass a full kChunk each time,
// so 100 MiB makes exactly 100 calls, and a size with a remainder would run the last call past the
// end of the vector.
constexpr size_t kBigBytes = 100u << 20;
constexpr size_t kChunk = 1u << 20;
constexpr int kSmallFiles = 2000;
constexpr int kSmallBytes = 300;

double Seconds(std::chrono::steady_clock::time_point since) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

// Does not return, so callers go on with a descriptor or count they know is good. std::exit skips
// the unmount and driver removal at the end of main; the scratch folder's watcher process still
// removes the image.
void Die(const char* what, int rc) {
  std::fprintf(stderr, "pfs_bench: %s (%d)\n", what, rc);
  std::exit(1);
}

// Times the open, 100 writes, close and sync together. A short write counts as a failure and is
// not continued.
double PfsPut(const std::vector<char>& data) {
  const auto start = std::chrono::steady_clock::now();
  const int fd = iomanX_open("pfs0:/big.bin", FIO_O_WRONLY | FIO_O_CREAT | FIO_O_TRUNC);
  if (fd < 0) Die("open for writing", fd);
  for (size_t at = 0; at < data.size(); at += kChunk) {
    const int rc = iomanX_write(fd, data.data() + at, static_cast<int>(kChunk));
    if (rc != static_cast<int>(kChunk)) Die("write", rc);
  }
  iomanX_close(fd);
  // Inside the timed span, so that data the driver still holds after the close is paid for here
  // and not by the next step.
  iomanX_sync("pfs0:", 0);
  return Seconds(start);
}

// The size of back decides how much is read, so the caller must size it to the file beforehand; a
// read that comes up short ends the run.
double PfsGet(std::vector<char>& back) {
  const auto start = std::chrono::steady_clock::now();
  const int fd = iomanX_open("pfs0:/big.bin", FIO_O_RDONLY);
  if (fd < 0) Die("open for reading", fd);
  for (size_t at = 0; at < back.size(); at += kChunk)
    if (iomanX_read(fd, back.data() + at, static_cast<int>(kChunk)) != static_cast<int>(kChunk)) Die("read", -1);
  iomanX_close(fd);
  return Seconds(start);
}

// The host's counterpart of PfsPut, with the same chunk size. A failed open needs no test of its
// own: the first write on descriptor -1 fails and ends in Die.
double HostPut(const std::string& path, const std::vector<char>& data) {
  const auto start = std::chrono::steady_clock::now();
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  for (size_t at = 0; at < data.size(); at += kChunk)
    if (::write(fd, data.data() + at, kChunk) != static_cast<ssize_t>(kChunk)) Die("host write", -1);
  ::close(fd);
  return Seconds(start);
}

// Reads the file HostPut has just written, so the host's page cache will usually serve it and the
// figure is mostly the cost of copying.
double HostGet(const std::string& path, std::vector<char>& back) {
  const auto start = std::chrono::steady_clock::now();
  const int fd = ::open(path.c_str(), O_RDONLY);
  for (size_t at = 0; at < back.size(); at += kChunk)
    if (::read(fd, back.data() + at, kChunk) != static_cast<ssize_t>(kChunk)) Die("host read", -1);
  ::close(fd);
  return Seconds(start);
}

// Seconds for a whole pass over the folder, not per file.
struct SmallTimes {
  double create, list, read;
};

// The three passes share one folder and must keep this order: the listing counts, and the reads
// open, the files that the first pass made.
SmallTimes PfsSmall() {
  const std::string bytes(kSmallBytes, 's');
  SmallTimes t{};
  auto start = std::chrono::steady_clock::now();
  iomanX_mkdir("pfs0:/many");
  for (int i = 0; i < kSmallFiles; ++i) {
    const std::string path = "pfs0:/many/file" + std::to_string(i) + ".txt";
    const int fd = iomanX_open(path.c_str(), FIO_O_WRONLY | FIO_O_CREAT | FIO_O_TRUNC);
    if (fd < 0 || iomanX_write(fd, bytes.data(), kSmallBytes) != kSmallBytes) Die("small write", fd);
    iomanX_close(fd);
  }
  t.create = Seconds(start);
  start = std::chrono::steady_clock::now();
  const int dir = iomanX_dopen("pfs0:/many");
  iox_dirent_t entry;
  int listed = 0;
  while (iomanX_dread(dir, &entry) > 0) ++listed;
  iomanX_dclose(dir);
  // The two extra entries are the folder's own "." and "..", so 2000 files must list as 2002.
  if (listed != kSmallFiles + 2) Die("listing", listed);
  t.list = Seconds(start);
  start = std::chrono::steady_clock::now();
  // Reused for each file; only the byte count is checked here, while contents are compared on the
  // big file in main.
  char buffer[kSmallBytes];
  for (int i = 0; i < kSmallFiles; ++i) {
    const std::string path = "pfs0:/many/file" + std::to_string(i) + ".txt";
    const int fd = iomanX_open(path.c_str(), FIO_O_RDONLY);
    if (fd < 0 || iomanX_read(fd, buffer, kSmallBytes) != kSmallBytes) Die("small read", fd);
    iomanX_close(fd);
  }
  t.read = Seconds(start);
  return t;
}

// Repeats the passes of PfsSmall with plain host calls, using the same names, sizes and order, so
// that the two results can be set side by side.
SmallTimes HostSmall(const std::string& folder) {
  const std::string bytes(kSmallBytes, 's');
  SmallTimes t{};
  auto start = std::chrono::steady_clock::now();
  std::filesystem::create_directories(folder);
  for (int i = 0; i < kSmallFiles; ++i) {
    const std::string path = folder + "/file" + std::to_string(i) + ".txt";
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0 || ::write(fd, bytes.data(), kSmallBytes) != kSmallBytes) Die("host small write", fd);
    ::close(fd);
  }
  t.create = Seconds(start);
  start = std::chrono::steady_clock::now();
  DIR* dir = ::opendir(folder.c_str());
  int listed = 0;
  while (::readdir(dir) != nullptr) ++listed;
  ::closedir(dir);
  t.list = Seconds(start);
  start = std::chrono::steady_clock::now();
  char buffer[kSmallBytes];
  for (int i = 0; i < kSmallFiles; ++i) {
    const std::string path = folder + "/file" + std::to_string(i) + ".txt";
    const int fd = ::open(path.c_str(), O_RDONLY);
    if (fd < 0 || ::read(fd, buffer, kSmallBytes) != kSmallBytes) Die("host small read", fd);
    ::close(fd);
  }
  t.read = Seconds(start);
  return t;
}

}  // namespace

int main() {
  const std::string folder = BenchScratchFolder("pfs-bench");
  if (folder.empty()) return 1;
  const std::string image = std::string(folder) + "/hdd.img";
  // With host sync off, a cache flush of the disk does not wait for the host's storage, which the
  // plain host files do not wait for either.
  AtaSetHostSync(false);
  if (AtaCreateImage(image, 40ull * 1000 * 1000 * 1000) != 0 || AtaAttachImage(0, image) != 0) return 1;
  char hdd[] = "hdd_driver", o[] = "-o", four[] = "4", n[] = "-n", twenty[] = "20";
  // Entry points take a writable argv, hence the char arrays; the count of 5 leaves out the
  // closing null.
  char* hddArgs[] = {hdd, o, four, n, twenty, nullptr};
  if (ApadiskEntry(5, hddArgs) != 0) return 1;
  char pfs[] = "pfs_driver", m[] = "-m", one[] = "1", ten[] = "10";
  char* pfsArgs[] = {pfs, m, one, o, ten, nullptr};
  if (PfsDriverEntry(5, pfsArgs) != 0) return 1;
  if (iomanX_format("hdd0:", nullptr, nullptr, 0) != 0) return 1;
  // Opening with the create flag and a size makes the partition; it is closed at once because mkfs
  // and mount name it by path.
  const int part = iomanX_open("hdd0:+DATA,1G", FIO_O_RDWR | FIO_O_CREAT);
  if (part < 0) Die("partition", part);
  iomanX_close(part);

  auto start = std::chrono::steady_clock::now();
  int rc = iomanX_format("pfs:", "hdd0:+DATA", nullptr, 0);
  const double mkfs = Seconds(start);
  if (rc != 0) Die("mkfs", rc);
  if ((rc = iomanX_mount("pfs0:", "hdd0:+DATA", 0, nullptr, 0)) != 0) Die("mount", rc);

  std::vector<char> data(kBigBytes), back(kBigBytes);
  // The multiplier gives a pattern that repeats every 256 bytes, and the shift adds one every 8192
  // bytes, so a block put in the wrong place shows up: byte 0 is 0 and byte 8192 is 1. The whole
  // pattern repeats after 2 MiB.
  for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<char>(i * 131 + (i >> 13));
  const double put = PfsPut(data);
  const double get = PfsGet(back);
  // Must come before HostGet, which reads into the same vector.
  if (back != data) Die("the file read back differs", -1);
  const std::string hostFile = std::string(folder) + "/plain.bin";
  const double hostPut = HostPut(hostFile, data);
  const double hostGet = HostGet(hostFile, back);
  const SmallTimes small = PfsSmall();
  const SmallTimes hostSmall = HostSmall(std::string(folder) + "/many");
  iomanX_umount("pfs0:");

  std::printf("mkfs of a 1 GiB partition:        %8.4f s\n", mkfs);
  // Each ratio is driver time over host time, so 2.00x means the partition took twice as long.
  std::printf("put 100 MiB (1 MiB writes):       %8.3f s   host file %8.3f s   (%.2fx)\n", put, hostPut, put / hostPut);
  std::printf("get 100 MiB (1 MiB reads):        %8.3f s   host file %8.3f s   (%.2fx)\n", get, hostGet, get / hostGet);
  std::printf("%d small files: create           %8.3f s   host %8.3f s\n", kSmallFiles, small.create, hostSmall.create);
  std::printf("%d small files: list             %8.4f s   host %8.4f s\n", kSmallFiles, small.list, hostSmall.list);
  std::printf("%d small files: read             %8.3f s   host %8.3f s\n", kSmallFiles, small.read, hostSmall.read);
  // Taken down in the reverse of the order they were set up: file system, disk driver, then the
  // image.
  DelDrv("pfs");
  DelDrv("hdd");
  AtaDetach(0);
  std::error_code ignored;
  std::filesystem::remove_all(folder, ignored);
  return 0;
}
