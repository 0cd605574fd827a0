// A device for tests: files held in memory, every call written to a log, and results
// that a test can force. It registers with the I/O manager like any driver.
#pragma once

#include <algorithm>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "iop/platform/iomanx.h"

// Keeps a device's files, folders and mounts in memory and answers the I/O manager's calls from
// them. Register puts the static Do functions into the driver table and notes which object owns
// the device, so that each call can get back to its object through Of. An Open made by DoOpen
// travels in the file's privdata until DoClose deletes it. Reads, writes, seeks, closes and
// getstat leave no log entry. Once registered, the object must stay at its address, since the
// driver list and the registry hold pointers into it.
struct FakeDevice {
  iop_device_t device{};
  iop_device_ops_t ops{};
  std::string name;
  std::map<std::string, std::string> files;  // "unit:path" -> bytes
  std::set<std::string> folders;             // "unit:path"
  std::vector<std::string> log;              // "open 0:/x 1", "mount pfs0: hdd0:A 0" ...
  std::map<std::string, int> mountResults;   // devname -> forced mount result
  std::set<std::string> mounted;             // fsname of every mount in place
  unsigned type = IOP_DT_FS | IOP_DT_FSEXT;
  int shortWrite = -1;  // >= 0: the next write stores at most this many bytes, once
  int droppedWrites = 0;  // > 0: that many writes report success and store nothing

  explicit FakeDevice(const std::string& deviceName) : name(deviceName) {}

  // Leading slashes go, so "/x" and "x" on unit 0 both give "0:x", and the root or a null path
  // gives "0:". Tests must fill files and folders with keys of this form.
  static std::string Key(iop_file_t* f, const char* path) {
    std::string p = path == nullptr ? "" : path;
    while (!p.empty() && p[0] == '/') p.erase(0, 1);
    return std::to_string(f->unit) + ":" + p;
  }
  // One map for all fakes, because the driver callbacks are plain functions and get only the
  // device pointer.
  static std::map<const iop_device_t*, FakeDevice*>& Registry() {
    static std::map<const iop_device_t*, FakeDevice*> registry;
    return registry;
  }
  static FakeDevice* Of(iop_file_t* f) { return Registry().at(f->device); }

  // The file is held by key, not by pointer, so reads and writes look its bytes up afresh and two
  // opens of one file see each other's changes.
  struct Open {
    std::string key;
    size_t position;
  };

  static int DoOpen(iop_file_t* f, const char* path, int flags, int) {
    FakeDevice* self = Of(f);
    const std::string key = Key(f, path);
    // Logged before the lookup, so failed opens show up too.
    self->log.push_back("open " + key + " " + std::to_string(flags));
    auto it = self->files.find(key);
    if (it == self->files.end()) {
      if (!(flags & FIO_O_CREAT)) return -IO_ENOENT;
      self->files[key] = "";
    } else if (flags & FIO_O_TRUNC) {
      it->second.clear();
    }
    f->privdata = new Open{key, 0};
    return 0;
  }
  static int DoClose(iop_file_t* f) {
    delete static_cast<Open*>(f->privdata);
    return 0;
  }
  static int DoRead(iop_file_t* f, void* buf, int size) {
    auto* open = static_cast<Open*>(f->privdata);
    const std::string& bytes = Of(f)->files[open->key];
    // The inner min keeps the subtraction from wrapping when a seek went past the end: with 10
    // bytes and position 12 it gives 10 - 10 = 0. At position 8 a read of 16 gives 2.
    const size_t count = std::min(static_cast<size_t>(size), bytes.size() - std::min(bytes.size(), open->position));
    std::memcpy(buf, bytes.data() + open->position, count);
    open->position += count;
    return static_cast<int>(count);
  }
  static int DoWrite(iop_file_t* f, void* buf, int size) {
    auto* open = static_cast<Open*>(f->privdata);
    FakeDevice* self = Of(f);
    // A dropped write leaves the position where it was, and a pending shortWrite waits until the
    // dropped ones are used up.
    if (self->droppedWrites > 0) {
      --self->droppedWrites;
      return size;
    }
    if (self->shortWrite >= 0) {
      // The caller is told the reduced count: with shortWrite 30, a write of 100 stores 30 and
      // returns 30, and the next one is whole again.
      size = std::min(size, self->shortWrite);
      self->shortWrite = -1;
    }
    std::string& bytes = self->files[open->key];
    // Only ever grows the file, so overwriting the middle keeps the tail. Writing 4 bytes at
    // position 12 of a 10-byte file makes 16, with zeros in the gap.
    if (bytes.size() < open->position + size) bytes.resize(open->position + size);
    std::memcpy(bytes.data() + open->position, buf, size);
    open->position += size;
    return size;
  }
  static int DoLseek(iop_file_t* f, int offset, int whence) {
    auto* open = static_cast<Open*>(f->privdata);
    const long size = static_cast<long>(Of(f)->files[open->key].size());
    const long base = whence == FIO_SEEK_END ? size : whence == FIO_SEEK_CUR ? static_cast<long>(open->position) : 0;
    // A seek before the start fails and leaves the position alone; one past the end is allowed.
    if (base + offset < 0) return -IO_EINVAL;
    open->position = static_cast<size_t>(base + offset);
    return static_cast<int>(open->position);
  }
  static int DoIoctl(iop_file_t* f, int cmd, void* data) {
    Of(f)->log.push_back("ioctl " + std::to_string(cmd) + " " +
                         std::to_string(static_cast<const unsigned char*>(data)[0]));
    return 0;
  }
  static int DoRemove(iop_file_t* f, const char* path) {
    FakeDevice* self = Of(f);
    self->log.push_back("remove " + Key(f, path));
    return self->files.erase(Key(f, path)) ? 0 : -IO_ENOENT;
  }
  static int DoMkdir(iop_file_t* f, const char* path, int) {
    Of(f)->log.push_back("mkdir " + Key(f, path));
    return Of(f)->folders.insert(Key(f, path)).second ? 0 : -IO_EEXIST;
  }
  static int DoRmdir(iop_file_t* f, const char* path) {
    FakeDevice* self = Of(f);
    self->log.push_back("rmdir " + Key(f, path));
    return self->folders.erase(Key(f, path)) ? 0 : -IO_ENOENT;
  }
  static int DoDopen(iop_file_t* f, const char* path) {
    FakeDevice* self = Of(f);
    self->log.push_back("dopen " + Key(f, path));
    // The root needs its own entry, such as "0:", to be opened.
    return self->folders.count(Key(f, path)) ? 0 : -IO_ENOENT;
  }
  static int DoDclose(iop_file_t*) { return 0; }
  // Zero means the end of the listing, so an opened folder looks empty.
  static int DoDread(iop_file_t*, iox_dirent_t*) { return 0; }
  static int DoGetstat(iop_file_t* f, const char* path, iox_stat_t* stat) {
    FakeDevice* self = Of(f);
    const std::string key = Key(f, path);
    if (self->folders.count(key)) {
      stat->mode = FIO_S_IFDIR;
      return 0;
    }
    auto it = self->files.find(key);
    if (it == self->files.end()) return -IO_ENOENT;
    stat->mode = FIO_S_IFREG;
    stat->size = static_cast<uint32_t>(it->second.size());
    return 0;
  }
  static int DoMount(iop_file_t* f, const char* fsname, const char* devname, int flag, void*, int) {
    FakeDevice* self = Of(f);
    self->log.push_back(std::string("mount ") + fsname + " " + devname + " " + std::to_string(flag));
    // Comes before the forced result, so a name already mounted gives busy whatever mountResults
    // holds.
    if (self->mounted.count(fsname)) return -IO_EBUSY;
    auto forced = self->mountResults.find(devname);
    // Only negative results are forced, and they stay in force for later mounts of that devname.
    if (forced != self->mountResults.end() && forced->second < 0) return forced->second;
    self->mounted.insert(fsname);
    return 0;
  }
  static int DoUmount(iop_file_t* f, const char* fsname) {
    FakeDevice* self = Of(f);
    self->log.push_back(std::string("umount ") + fsname);
    return self->mounted.erase(fsname) ? 0 : -IO_ENOENT;
  }
  static int DoSync(iop_file_t* f, const char* name, int) {  // name: the whole path given
    Of(f)->log.push_back(std::string("sync ") + name);
    return 0;
  }
  static int DoDevctl(iop_file_t* f, const char* path, int cmd, void*, unsigned, void*, unsigned) {
    Of(f)->log.push_back("devctl " + Key(f, path) + " " + std::to_string(cmd));
    return 0;
  }

  int Register() {
    ops.open = DoOpen;
    ops.close = DoClose;
    ops.read = DoRead;
    ops.write = DoWrite;
    ops.lseek = DoLseek;
    ops.ioctl = DoIoctl;
    ops.remove = DoRemove;
    ops.mkdir = DoMkdir;
    ops.rmdir = DoRmdir;
    ops.dopen = DoDopen;
    ops.dclose = DoDclose;
    ops.dread = DoDread;
    ops.getstat = DoGetstat;
    ops.mount = DoMount;
    ops.umount = DoUmount;
    ops.devctl = DoDevctl;
    ops.sync = DoSync;
    device.name = name.c_str();
    device.type = type;
    device.version = 1;
    device.desc = "fake";
    device.ops = &ops;
    // Takes out a driver already listed under this name, so that this one can take its place.
    DelDrv(name.c_str());
    Registry()[&device] = this;
    return AddDrv(&device);
  }
  ~FakeDevice() {
    // A later fake of the same name may have replaced this one; its driver must stay.
    if (iomanX_GetDevice(name.c_str()) == &device) DelDrv(name.c_str());
    Registry().erase(&device);
  }

  // Names of the paths opened, in order ("0:APPS/X.ELF").
  std::vector<std::string> Opened() const {
    // For "open 0:APPS/X.ELF 1" this skips 5 characters and takes the 12 up to the last space, so
    // paths with spaces stay whole.
    std::vector<std::string> paths;
    for (const auto& entry : log)
      if (entry.rfind("open ", 0) == 0) paths.push_back(entry.substr(5, entry.rfind(' ') - 5));
    return paths;
  }
};
