// Speed of the card-image device against plain file I/O of the same bytes, in the same
// run: writing then reading back a 4 MiB file on an 8 MiB card with spare areas (spare
// codes included), and listing a folder of 500 entries.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "bench/scratch_folder.h"
#include "console/devices/host_folder_device.h"
#include "console/iop/iop_model.h"
#include "iop/cardimg/cardimg.h"
#include "main/platform/filexio.h"

namespace {

// Must stay a whole multiple of kChunk, because the copy loops ask for a full chunk on each pass:
// 4 MiB in 64 KiB chunks is exactly 64 calls.
constexpr int kFileBytes = 4 * 1024 * 1024;
constexpr int kChunk = 64 * 1024;
constexpr int kEntries = 500;
// An odd number of rounds gives Median a true middle value: with 9 rounds it takes index 4 of the
// sorted times, and with the 27 listing rounds index 13.
constexpr int kRounds = 9;

double Now() {
  return std::chrono::duration<double, std::milli>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// Sorts its own copy, so the caller's order stays as it was. The list must not be empty; with an
// even count the upper of the two middle values is returned.
double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

void Die(const char* what) {
  std::fprintf(stderr, "card_bench: %s\n", what);
  std::exit(1);
}

// Removing the previous round's file and the clean request both come before the clock starts. The
// results are ignored, as the first round has no file to remove.
double CardWriteRead(const std::vector<char>& data, std::vector<char>& back) {
  fileXioRemove("vmc0:/big.bin");
  fileXioDevctl("vmc0:", kVmcDevctlClean, nullptr, 0, nullptr, 0);
  const double start = Now();
  int fd = fileXioOpen("vmc0:/big.bin", FIO_O_WRONLY | FIO_O_CREAT | FIO_O_TRUNC);
  for (int at = 0; at < kFileBytes; at += kChunk)
    if (fileXioWrite(fd, data.data() + at, kChunk) != kChunk) Die("card write failed");
  // Both closes lie inside the timed span, so work the device puts off until the close is counted
  // too.
  fileXioClose(fd);
  fd = fileXioOpen("vmc0:/big.bin", FIO_O_RDONLY);
  for (int at = 0; at < kFileBytes; at += kChunk)
    if (fileXioRead(fd, back.data() + at, kChunk) != kChunk) Die("card read failed");
  fileXioClose(fd);
  return Now() - start;
}

// Mirrors CardWriteRead step for step with the same chunk size. Nothing asks for a sync, so the
// host may serve these bytes from its page cache.
double PlainWriteRead(const std::string& path, const std::vector<char>& data, std::vector<char>& back) {
  unlink(path.c_str());
  const double start = Now();
  int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
  for (int at = 0; at < kFileBytes; at += kChunk)
    if (write(fd, data.data() + at, kChunk) != kChunk) Die("plain write failed");
  close(fd);
  fd = open(path.c_str(), O_RDONLY);
  for (int at = 0; at < kFileBytes; at += kChunk)
    if (read(fd, back.data() + at, kChunk) != kChunk) Die("plain read failed");
  close(fd);
  return Now() - start;
}

double CardList() {
  const double start = Now();
  const int fd = fileXioDopen("vmc0:/LIST");
  iox_dirent_t entry;
  int count = 0;
  while (fileXioDread(fd, &entry) > 0) ++count;
  fileXioDclose(fd);
  // The two extra entries are "." and "..", so a complete listing has 502.
  if (count != kEntries + 2) Die("card listing is short");
  return Now() - start;
}

double PlainList(const std::string& folder) {
  const double start = Now();
  DIR* dir = opendir(folder.c_str());
  int count = 0;
  while (readdir(dir) != nullptr) ++count;
  closedir(dir);
  if (count != kEntries + 2) Die("plain listing is short");
  return Now() - start;
}

}  // namespace

int main() {
  const std::string folder = BenchScratchFolder("card-bench");
  if (folder.empty()) Die("no temporary folder");
  HostFolderDevice device;
  device.name = "bench";
  // Together with the name above, this makes "bench:card.ps2" reach card.ps2 in the scratch
  // folder.
  device.unitFolders = {folder};
  if (AddHostFolderDevice(device) != 0) Die("no host folder device");
  const std::vector<unsigned char> module = MakeIopModuleImage("cardimg");
  int started;
  if (IopStartModuleImage(module.data(), static_cast<unsigned>(module.size()), 0, nullptr, &started) <= 0)
    Die("cardimg does not start");
  {
    const int fd = open((folder + "/card.ps2").c_str(), O_WRONLY | O_CREAT, 0666);
    // 8,650,752 bytes are 8 MiB (8,388,608) plus one thirty-second more (262,144) for the spare
    // areas.
    if (fd < 0 || ftruncate(fd, 8650752) != 0) Die("no image");
    close(fd);
  }
  if (fileXioMount("vmc0:", "bench:card.ps2", 0) != 0 || fileXioFormat("vmc0:", nullptr, nullptr, 0) != 0)
    Die("format failed");
  fileXioUmount("vmc0:");
  if (fileXioMount("vmc0:", "bench:card.ps2", 0) != 0) Die("mount failed");

  std::vector<char> data(kFileBytes), back(kFileBytes);
  // The product wraps at 32 bits and the cast keeps bits 13 to 20, so byte 0 is 0 and byte 1 has
  // the bit pattern 187.
  for (int i = 0; i < kFileBytes; ++i) data[i] = static_cast<char>(i * 2654435761u >> 13);
  std::vector<double> card, plain;
  // Card and plain runs alternate, so a slow spell on the host tends to hit both medians alike.
  for (int round = 0; round < kRounds; ++round) {
    card.push_back(CardWriteRead(data, back));
    // Has to come before PlainWriteRead, which reads into the same buffer.
    if (back != data) Die("card bytes differ");
    plain.push_back(PlainWriteRead(folder + "/plain.bin", data, back));
  }

  fileXioMkdir("vmc0:/LIST");
  mkdir((folder + "/list").c_str(), 0777);
  for (int i = 0; i < kEntries; ++i) {
    const std::string name = "entry" + std::to_string(i);
    // Opening with the create flag and closing at once leaves an empty file, so the listings
    // measure directory work only.
    fileXioClose(fileXioOpen(("vmc0:/LIST/" + name).c_str(), FIO_O_WRONLY | FIO_O_CREAT));
    close(open((folder + "/list/" + name).c_str(), O_WRONLY | O_CREAT, 0666));
  }
  std::vector<double> cardList, plainList;
  for (int round = 0; round < kRounds * 3; ++round) {
    cardList.push_back(CardList());
    plainList.push_back(PlainList(folder + "/list"));
  }
  // The image lies in the scratch folder, so it is unmounted before the folder is deleted.
  fileXioUmount("vmc0:");
  std::system(("rm -rf '" + folder + "'").c_str());

  // The ratios below divide card time by plain time, so a value above 1 means the card is slower.
  const double c = Median(card), p = Median(plain), cl = Median(cardList), pl = Median(plainList);
  std::printf("write+read 4 MiB, 8 MiB card with spare areas: card %.2f ms, plain file %.2f ms, ratio %.2f\n",
              c, p, c / p);
  std::printf("list a folder of %d entries: card %.3f ms, plain folder %.3f ms, ratio %.2f\n", kEntries,
              cl, pl, cl / pl);
  std::printf("(medians of %d and %d rounds)\n", kRounds, kRounds * 3);
  return 0;
}
