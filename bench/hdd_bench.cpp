// Formats a 40 GB sparse disk image through the partition driver, creates 200 partitions
// and lists them; prints the time of each step and the bytes the image occupies on the
// host afterwards (a format must not write the whole disk). Then, on a 2 TB image, the
// cost of one create at 100 and at 1000 partitions with the console's 20-buffer header
// cache and with the disk tool's whole-table cache.
#include <sys/stat.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "bench/scratch_folder.h"
#include "console/devices/ata_disk.h"
#include "iop/apadisk/apadisk.h"
#include "iop/platform/iomanx.h"

namespace {

double Seconds(std::chrono::steady_clock::time_point since) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

// Milliseconds per create, averaged over creates [from, to), on a fresh 2 TB image with
// the given header cache; the creates before `from` are made untimed.
double CreateCost(const std::string& folder, const char* buffers, int from, int to) {
  const std::string image = folder + "/big.img";
  std::filesystem::remove(image);
  if (AtaCreateImage(image, 2000ull * 1000 * 1000 * 1000) != 0 || AtaAttachImage(0, image) != 0) return -1;
  char name[] = "hdd_driver", o[] = "-o", four[] = "4", n[] = "-n";
  std::string count = buffers;
  char* args[] = {name, o, four, n, count.data(), nullptr};
  if (ApadiskEntry(5, args) != 0 || iomanX_format("hdd0:", nullptr, nullptr, 0) != 0) return -1;
  double timed = 0;
  for (int i = 0; i < to; ++i) {
    const std::string path = "hdd0:+P" + std::to_string(i) + ",128M";
    const auto start = std::chrono::steady_clock::now();
    const int fd = iomanX_open(path.c_str(), FIO_O_RDWR | FIO_O_CREAT);
    if (i >= from) timed += Seconds(start);
    if (fd < 0) return -1;
    iomanX_close(fd);
  }
  DelDrv("hdd");
  AtaDetach(0);
  return timed * 1000 / (to - from);
}

void ReportCreateCosts(const std::string& folder) {
  for (const char* buffers : {"20", "65536"}) {
    const double at100 = CreateCost(folder, buffers, 90, 100);
    const double at1000 = CreateCost(folder, buffers, 990, 1000);
    std::printf("create with %5s header buffers: %.3f ms at 100 partitions, %.3f ms at 1000 (%.2fx)\n",
                buffers, at100, at1000, at1000 / at100);
  }
}

}  // namespace

int main(int argc, char** argv) {
  const bool hostSync = !(argc > 1 && std::string(argv[1]) == "--no-sync");
  const std::string folder = BenchScratchFolder("hdd-bench");
  if (folder.empty()) return 1;
  const std::string image = std::string(folder) + "/hdd.img";
  AtaSetHostSync(hostSync);
  if (AtaCreateImage(image, 40ull * 1000 * 1000 * 1000) != 0 || AtaAttachImage(0, image) != 0) return 1;
  char name[] = "hdd_driver", o[] = "-o", four[] = "4", n[] = "-n", twenty[] = "20";
  char* args[] = {name, o, four, n, twenty, nullptr};
  if (ApadiskEntry(5, args) != 0) return 1;

  auto start = std::chrono::steady_clock::now();
  if (iomanX_format("hdd0:", nullptr, nullptr, 0) != 0) return 1;
  const double format = Seconds(start);

  start = std::chrono::steady_clock::now();
  for (int i = 0; i < 200; ++i) {
    const std::string path = "hdd0:+PART" + std::to_string(i) + ",128M";
    const int fd = iomanX_open(path.c_str(), FIO_O_RDWR | FIO_O_CREAT);
    if (fd < 0) {
      std::fprintf(stderr, "create %d failed: %d\n", i, fd);
      return 1;
    }
    iomanX_close(fd);
  }
  const double create = Seconds(start);

  start = std::chrono::steady_clock::now();
  const int dir = iomanX_dopen("hdd0:");
  iox_dirent_t entry;
  int listed = 0;
  while (iomanX_dread(dir, &entry) > 0) ++listed;
  iomanX_dclose(dir);
  const double list = Seconds(start);

  DelDrv("hdd");
  AtaDetach(0);
  struct stat info {};
  stat(image.c_str(), &info);
  std::printf("host sync of the image on cache flush: %s\n", hostSync ? "on" : "off");
  std::printf("format 40 GB image:       %8.3f s\n", format);
  std::printf("create 200 partitions:    %8.3f s (%.2f ms each)\n", create, create * 1000 / 200);
  std::printf("list %d entries:         %8.3f s\n", listed, list);
  std::printf("image size:               %llu bytes\n", static_cast<unsigned long long>(info.st_size));
  std::printf("image occupies on disk:   %llu bytes\n",
              static_cast<unsigned long long>(info.st_blocks) * 512ull);
  ReportCreateCosts(folder);
  std::error_code ignored;
  std::filesystem::remove_all(folder, ignored);
  return 0;
}
