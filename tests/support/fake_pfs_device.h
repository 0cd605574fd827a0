// A stand-in partition file system for launcher tests: device "pfs" whose mount records
// what was mounted (and can be made to fail), serving files from an in-memory table.
#pragma once

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "iop/platform/iomanx.h"

// Serves read-only files through one shared instance, which the static callbacks reach directly.
// Install clears that instance and registers its device; the test then adds files and chooses
// which mounts fail. An open succeeds only while a partition is mounted, and every mount and
// unmount call is recorded, including mounts that fail.
struct FakePfs {
  struct Mount {
    std::string point;
    std::string partition;
    int flag;
  };
  std::vector<Mount> mounts;
  std::vector<std::string> unmounts;
  int okMounts = 0;    // the first this many mounts succeed whatever failMounts says
  int failMounts = 0;  // then this many mounts fail before one succeeds
  std::map<std::string, std::string> files;  // "/APPS/X.ELF" -> bytes
  std::string mounted;  // partition mounted on unit 0

  static FakePfs& Instance() {
    static FakePfs pfs;
    return pfs;
  }

  // Adds the leading slash when it is missing, so "APPS/X.ELF" finds the entry "/APPS/X.ELF".
  static std::string Key(const char* name) {
    std::string key = name;
    if (key.empty() || key[0] != '/') key = "/" + key;
    return key;
  }
  struct Open {
    // A copy taken at open, so later changes to the file table do not reach a handle already open.
    std::string bytes;
    int position;
  };
  static int DoOpen(iop_file_t* file, const char* name, int, int) {
    FakePfs& pfs = Instance();
    if (pfs.mounted.empty()) return -IO_ENODEV;
    auto found = pfs.files.find(Key(name));
    if (found == pfs.files.end()) return -IO_ENOENT;
    file->privdata = new Open{found->second, 0};
    return 0;
  }
  static int DoClose(iop_file_t* file) {
    delete static_cast<Open*>(file->privdata);
    return 0;
  }
  static int DoRead(iop_file_t* file, void* buf, int size) {
    Open* open = static_cast<Open*>(file->privdata);
    const int left = static_cast<int>(open->bytes.size()) - open->position;
    // Cuts the read at the end of the file: with 10 bytes and position 8, a request for 4 returns
    // 2, and the next returns 0.
    const int n = size < left ? size : left;
    std::memcpy(buf, open->bytes.data() + open->position, n);
    open->position += n;
    return n;
  }
  static int DoLseek(iop_file_t* file, int offset, int whence) {
    Open* open = static_cast<Open*>(file->privdata);
    const int base = whence == FIO_SEEK_END ? static_cast<int>(open->bytes.size())
                     : whence == FIO_SEEK_CUR ? open->position : 0;
    open->position = base + offset;
    return open->position;
  }
  static int DoMount(iop_file_t*, const char* point, const char* partition, int flag, void*, int) {
    FakePfs& pfs = Instance();
    pfs.mounts.push_back({point, partition, flag});
    // The current call is already counted in mounts. With okMounts 1 and failMounts 2, the first
    // mount succeeds, the second and third return busy, and the fourth succeeds.
    if (static_cast<int>(pfs.mounts.size()) > pfs.okMounts && pfs.failMounts > 0) {
      --pfs.failMounts;
      return -IO_EBUSY;
    }
    pfs.mounted = partition;
    return 0;
  }
  static int DoUmount(iop_file_t*, const char* point) {
    FakePfs& pfs = Instance();
    pfs.unmounts.push_back(point);
    // Clears the mounted partition whatever mount point is named, so opens fail until the next
    // successful mount.
    pfs.mounted.clear();
    return 0;
  }

  // Registers a fresh device.
  static FakePfs& Install() {
    // Static, like the device below, because the manager goes on using both after this function
    // returns.
    static iop_device_ops_t ops = [] {
      iop_device_ops_t o{};
      o.open = DoOpen;
      o.close = DoClose;
      o.read = DoRead;
      o.lseek = DoLseek;
      o.mount = DoMount;
      o.umount = DoUmount;
      return o;
    }();
    static iop_device_t device = {"pfs", IOP_DT_FS | IOP_DT_FSEXT, 1, "test pfs", &ops};
    // Assigned in place, so references from an earlier Install stay valid but see the records,
    // files and failure counts reset.
    Instance() = FakePfs{};
    DelDrv("pfs");
    AddDrv(&device);
    return Instance();
  }
};
