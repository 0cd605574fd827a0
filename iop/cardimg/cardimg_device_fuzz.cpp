// The card-image device as the program uses it: an image held by a device of the I/O
// manager is mounted on vmc0: and worked on through descriptors (card_handle) with a
// sequence of operations the input chooses: opening several descriptors of one file,
// writing, reading, seeking, closing, removing, folders, renames, recovery, the clean,
// free-space, check and replace requests. The image is a small formatted card with
// byte patches from the input. Nothing may crash, hang, leak a descriptor or make the
// image grow.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "console/iop/iomanager.h"
#include "console/iop/iop_model.h"
#include "iop/cardimg/cardimg.h"
#include "main/platform/filexio.h"
#include "tests/support/fake_device.h"
#include "tests/support/fuzz_input.h"

namespace {

constexpr size_t kImageBytes = 1024 * 528;  // a 512 KiB card with spare areas
const char* const kNames[] = {"vmc0:/a", "vmc0:/d", "vmc0:/d/b", "vmc0:/d/e", "vmc0:/d/e/f", "vmc0:/a2"};
constexpr int kNameCount = sizeof kNames / sizeof kNames[0];

FakeDevice& Store() {
  static FakeDevice* store = [] {
    IopReset();
    const std::vector<unsigned char> module = MakeIopModuleImage("cardimg");
    int result = -1;
    if (IopStartModuleImage(module.data(), static_cast<unsigned>(module.size()), 0, nullptr, &result) <= 0)
      abort();
    auto* device = new FakeDevice("fzimg");
    if (device->Register() != 0) abort();
    return device;
  }();
  return *store;
}

// A formatted card holding a folder and a file, made once through the device itself.
const std::string& BaseImage() {
  static const std::string base = [] {
    FakeDevice& store = Store();
    store.files["0:card.ps2"] = std::string(kImageBytes, '\0');
    if (fileXioMount("vmc0:", "fzimg:card.ps2", 0) < 0 || fileXioFormat("vmc0:", nullptr, nullptr, 0) < 0)
      abort();
    fileXioUmount("vmc0:");
    fileXioMount("vmc0:", "fzimg:card.ps2", 0);
    fileXioMkdir("vmc0:/d");
    const int fd = fileXioOpen("vmc0:/d/b", FIO_O_WRONLY | FIO_O_CREAT);
    const std::string data(2500, 'b');
    fileXioWrite(fd, data.data(), static_cast<int>(data.size()));
    fileXioClose(fd);
    fileXioUmount("vmc0:");
    return store.files["0:card.ps2"];
  }();
  return base;
}

using Input = FuzzInput;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FakeDevice& store = Store();
  std::string image = BaseImage();
  Input in{data, size};
  // Patches: count, then offset (within the image) and byte of each.
  for (int patches = in.Next() % 32; patches > 0; --patches) {
    const uint32_t offset = in.Next32() % kImageBytes;
    image[offset] = static_cast<char>(in.Next());
  }
  store.files["0:card.ps2"] = image;
  if (fileXioMount("vmc0:", "fzimg:card.ps2", in.Next() & 1) < 0) return 0;

  int fds[4] = {-1, -1, -1, -1};
  std::vector<char> buffer(8192, 'w');
  std::vector<char> report(4096);
  for (int step = 0; step < 64 && in.size > 0; ++step) {
    const uint8_t op = in.Next();
    const char* name = kNames[in.Next() % kNameCount];
    int& fd = fds[in.Next() % 4];
    switch (op % 16) {
      case 0:
      case 1: {
        static const int kFlags[] = {FIO_O_RDONLY, FIO_O_RDWR | FIO_O_CREAT, FIO_O_WRONLY | FIO_O_TRUNC,
                                     FIO_O_WRONLY | FIO_O_APPEND | FIO_O_CREAT};
        if (fd >= 0) fileXioClose(fd);
        fd = fileXioOpen(name, kFlags[in.Next() % 4]);
        break;
      }
      case 2: fileXioWrite(fd, buffer.data(), static_cast<int>(in.Next32() % buffer.size())); break;
      case 3: fileXioRead(fd, buffer.data(), static_cast<int>(in.Next32() % buffer.size())); break;
      case 4: fileXioLseek(fd, static_cast<int>(in.Next32() % 20000) - 2000, in.Next() % 3); break;
      case 5:
        if (fd >= 0) fileXioClose(fd);
        fd = -1;
        break;
      case 6: fileXioRemove(name); break;
      case 7: fileXioMkdir(name); break;
      case 8: fileXioRmdir(name); break;
      case 9: fileXioRename(name, kNames[in.Next() % kNameCount] + 5); break;
      case 10: {
        const int dir = fileXioDopen(name);
        iox_dirent_t entry;
        for (int i = 0; dir >= 0 && i < 100 && fileXioDread(dir, &entry) > 0; ++i) {
        }
        if (dir >= 0) fileXioDclose(dir);
        break;
      }
      case 11: fileXioDevctl("vmc0:", kVmcDevctlClean, nullptr, 0, nullptr, 0); break;
      case 12: fileXioDevctl("vmc0:", kVmcDevctlFreeBytes, nullptr, 0, nullptr, 0); break;
      case 13: fileXioDevctl("vmc0:", kVmcDevctlCheck, nullptr, 0, report.data(), static_cast<unsigned>(report.size())); break;
      case 14: {
        const int any = fileXioOpen("vmc0:/", FIO_O_RDONLY);  // a descriptor to carry the request
        fileXioIoctl(any >= 0 ? any : fd, kVmcIoctlRecover, const_cast<char*>(name));
        if (any >= 0) fileXioClose(any);
        break;
      }
      default: {
        const std::string paths = std::string(name + 5) + '\0' + (kNames[in.Next() % kNameCount] + 5) + '\0';
        fileXioDevctl("vmc0:", kVmcDevctlReplace, const_cast<char*>(paths.data()),
                      static_cast<unsigned>(paths.size()), nullptr, 0);
        break;
      }
    }
  }
  for (int fd : fds)
    if (fd >= 0) fileXioClose(fd);
  fileXioUmount("vmc0:");
  if (store.files["0:card.ps2"].size() != kImageBytes) abort();  // nothing written past the image
  if (IomanOpenDescriptorCount() != 0) abort();
  return 0;
}
