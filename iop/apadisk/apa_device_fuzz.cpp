// The partition driver's requests on a formatted 8 GiB image, in an order and with
// arguments the input chooses: creating and opening partitions, data transfers and
// seeks in their reserved areas, renames, removals, formats, listings, status, the
// device controls and the partition controls (with argument and reply buffers of the
// sizes the input says), and a disk that fails from some write on. Nothing may crash,
// hang or write outside the image, and a restarted driver finds a sound chain or none.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "console/devices/ata_disk.h"
#include "iop/apadisk/apa_check.h"
#include "iop/apadisk/apa_header.h"
#include "iop/apadisk/apadisk.h"
#include "iop/platform/atad.h"
#include "iop/platform/iomanx.h"
#include "tests/support/fuzz_scratch_file.h"
#include "tests/support/fuzz_input.h"

namespace {

constexpr uint64_t kImageBytes = 8ull << 30;
// 2^33 / 512 gives 16777216 sectors, room for 64 partitions of the smallest size, so an input can
// come close to filling the disk.
constexpr uint32_t kSectors = static_cast<uint32_t>(kImageBytes / 512);

const std::string& ImagePath() {
  static const std::string path = FuzzScratchFile("apa-device-fuzz");
  return path;
}

using Input = FuzzInput;

// Entry arguments are writable arrays because `argv` holds non-const pointers. The count of 5
// leaves out the closing null.
int StartDriver() {
  char name[] = "hdd_driver", o[] = "-o", four[] = "4", n[] = "-n", buffers[] = "8";
  char* argv[] = {name, o, four, n, buffers, nullptr};
  return ApadiskEntry(5, argv);
}

// Few names, repeated with and without a size, so that steps often meet a partition an earlier
// step made. The last id has 31 characters, one below the field's 32.
const char* const kPaths[] = {"hdd0:+A", "hdd0:+A,128M", "hdd0:+B,256M", "hdd0:__common", "hdd0:__mbr",
                              "hdd0:+C,1G",  "hdd0:+B",      "hdd0:",        "hdd0:+LONGNAME_ABCDEFGHIJKLMNOPQRSTU"};
constexpr int kPathCount = sizeof kPaths / sizeof kPaths[0];
const int kDevctls[] = {kApaDevctlMaxSectors, kApaDevctlTotalSectors, kApaDevctlIdle, kApaDevctlFlushCache,
                        kApaDevctlSwapTmp, kApaDevctlStatus, kApaDevctlFormatVersion, kApaDevctlSmartStatus,
                        kApaDevctlGetTime, kApaDevctlSetMbrSystem, kApaDevctlGetErrorSector,
                        kApaDevctlGetErrorPartition, kApaDevctlReadSectors, kApaDevctlWriteSectors,
                        kApaDevctlSceId, 0x1234};
const int kIoctl2s[] = {kApaIoctl2AddSub, kApaIoctl2DeleteLastSub, kApaIoctl2NumberOfSubs, kApaIoctl2FlushCache,
                        kApaIoctl2TransferData, kApaIoctl2GetSize, kApaIoctl2SetPartitionError,
                        kApaIoctl2GetPartitionError};

// A request that carries a pointer gets a real buffer in it, and a count of sectors that
// fits that buffer: the driver trusts its caller's pointer and count, as the console's does.
template <typename Request, typename Pointer>
void GiveRealBuffer(uint8_t* arg, unsigned arglen, Pointer Request::*field, std::vector<uint8_t>& buffer) {
  if (arglen < sizeof(Request)) return;
  Request request;
  std::memcpy(&request, arg, sizeof request);
  request.*field = buffer.data();
  request.count %= static_cast<uint32_t>(buffer.size() / 512 + 1);
  std::memcpy(arg, &request, sizeof request);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Input in{data, size};
  if (AtaCreateImage(ImagePath(), kImageBytes) != 0 || AtaAttachImage(0, ImagePath()) != 0) abort();
  AtaSetHostSync(false);
  if (StartDriver() != 0 || iomanX_format("hdd0:", nullptr, nullptr, 0) != 0) abort();

  int fds[3] = {-1, -1, -1};
  std::vector<uint8_t> buffer(16384);
  uint8_t arg[64];
  for (int step = 0; step < 48 && in.size > 0; ++step) {
    const uint8_t op = in.Next();
    const char* path = kPaths[in.Next() % kPathCount];
    int& fd = fds[in.Next() % 3];
    switch (op % 14) {
      case 0:
        if (fd >= 0) iomanX_close(fd);
        fd = iomanX_open(path, (in.Next() & 1) ? FIO_O_RDWR | FIO_O_CREAT : FIO_O_RDONLY);
        break;
      case 1: iomanX_read(fd, buffer.data(), static_cast<int>(in.Next32() % buffer.size())); break;
      case 2: iomanX_write(fd, buffer.data(), static_cast<int>(in.Next32() % buffer.size())); break;
      case 3: iomanX_lseek(fd, static_cast<int>(in.Next32()), in.Next() % 3); break;
      case 4:
        if (fd >= 0) iomanX_close(fd);
        fd = -1;
        break;
      case 5: iomanX_rename(path, kPaths[in.Next() % kPathCount]); break;
      case 6: iomanX_remove(path); break;
      case 7:
        if (in.Next() % 8 == 0) iomanX_format("hdd0:", nullptr, nullptr, 0);
        break;
      case 8: {
        const int dir = iomanX_dopen("hdd0:");
        iox_dirent_t entry;
        for (int i = 0; dir > 0 && i < 100 && iomanX_dread(dir, &entry) > 0; ++i) {
        }
        if (dir > 0) iomanX_dclose(dir);
        break;
      }
      case 9: {
        iox_stat_t stat;
        iomanX_getstat(path, &stat);
        break;
      }
      case 10:
      case 11: {
        const unsigned arglen = in.Next() % (sizeof arg + 1);
        for (unsigned i = 0; i < arglen; ++i) arg[i] = in.Next();
        const unsigned buflen = in.Next32() % (buffer.size() + 1);
        if (op % 14 == 10) {
          const int cmd = kDevctls[in.Next() % (sizeof kDevctls / sizeof kDevctls[0])];
          if (cmd == kApaDevctlWriteSectors) GiveRealBuffer<ApaSectorWrite>(arg, arglen, &ApaSectorWrite::data, buffer);
          iomanX_devctl("hdd0:", cmd, arg, arglen, buffer.data(), buflen);
        } else {
          const int cmd = kIoctl2s[in.Next() % (sizeof kIoctl2s / sizeof kIoctl2s[0])];
          if (cmd == kApaIoctl2TransferData)
            GiveRealBuffer<ApaTransferRequest>(arg, arglen, &ApaTransferRequest::buffer, buffer);
          iomanX_ioctl2(fd, cmd, arg, arglen, buffer.data(), buflen);
        }
        break;
      }
      case 12: AtaFailWrite(0, 1 + in.Next() % 16, in.Next() & 1); break;
      default: AtaClearFault(0); break;
    }
  }
  for (int fd : fds)
    if (fd >= 0) iomanX_close(fd);
  DelDrv("hdd");
  AtaClearFault(0);
  // Started again, the driver replays what was pending; the chain it then serves is sound.
  if (AtaAttachImage(0, ImagePath()) != 0 || sceAtaInit(0)->total_sectors != kSectors) abort();
  if (StartDriver() == 0 && iomanX_devctl("hdd0:", kApaDevctlStatus, nullptr, 0, nullptr, 0) == 0) {
    ApaDisk disk;
    disk.unit = 0;
    disk.totalSectors = kSectors;
    disk.maxPartitionSize = ApaMaxPartitionSize(kSectors);
    std::vector<std::string> problems;
    ApaCheckDisk(disk, problems);
    for (const std::string& problem : problems)
      if (problem.find("broken link") != std::string::npos || problem.find("overlap") != std::string::npos) {
        std::fprintf(stderr, "%s\n", problem.c_str());
        abort();
      }
  }
  DelDrv("hdd");
  AtaDetach(0);
  return 0;
}
