// The IOP's extended I/O manager as drivers and modules see it: the device record with
// its operation table in the manager's slot order, registration, and the file calls
// that IOP code makes through the manager.
#pragma once

#include <cstdint>

#include "main/platform/io_common.h"

// Device types.
constexpr unsigned IOP_DT_CHAR = 0x01;
constexpr unsigned IOP_DT_BLOCK = 0x04;
constexpr unsigned IOP_DT_FS = 0x10;
constexpr unsigned IOP_DT_FSEXT = 0x10000000;  // device has the extended operations

struct iop_device_t;

// One open descriptor as the manager hands it to a driver.
struct iop_file_t {
  int mode;              // open flags
  int unit;              // the digits after the device name ("vmc1:" is unit 1)
  iop_device_t* device;
  void* privdata;        // the driver's own state for this descriptor
};

// Operation table, in the manager's fixed slot order. A null slot reports -IO_ENOTSUP.
struct iop_device_ops_t {
  int (*init)(iop_device_t*);
  int (*deinit)(iop_device_t*);
  int (*format)(iop_file_t*, const char* dev, const char* blockdev, void* arg, int arglen);
  int (*open)(iop_file_t*, const char* name, int flags, int mode);
  int (*close)(iop_file_t*);
  int (*read)(iop_file_t*, void* buf, int size);
  int (*write)(iop_file_t*, void* buf, int size);
  int (*lseek)(iop_file_t*, int offset, int whence);
  int (*ioctl)(iop_file_t*, int cmd, void* data);
  int (*remove)(iop_file_t*, const char* name);
  int (*mkdir)(iop_file_t*, const char* name, int mode);
  int (*rmdir)(iop_file_t*, const char* name);
  int (*dopen)(iop_file_t*, const char* name);
  int (*dclose)(iop_file_t*);
  int (*dread)(iop_file_t*, iox_dirent_t* entry);
  int (*getstat)(iop_file_t*, const char* name, iox_stat_t* stat);
  int (*chstat)(iop_file_t*, const char* name, iox_stat_t* stat, unsigned int mask);
  int (*rename)(iop_file_t*, const char* oldName, const char* newName);
  int (*chdir)(iop_file_t*, const char* name);
  int (*sync)(iop_file_t*, const char* dev, int flag);
  int (*mount)(iop_file_t*, const char* fsname, const char* devname, int flag, void* arg, int arglen);
  int (*umount)(iop_file_t*, const char* fsname);
  int64_t (*lseek64)(iop_file_t*, int64_t offset, int whence);
  int (*devctl)(iop_file_t*, const char* name, int cmd, void* arg, unsigned int arglen, void* buf,
                unsigned int buflen);
  int (*symlink)(iop_file_t*, const char* oldName, const char* newName);
  int (*readlink)(iop_file_t*, const char* name, char* buf, unsigned int buflen);
  int (*ioctl2)(iop_file_t*, int cmd, void* arg, unsigned int arglen, void* buf, unsigned int buflen);
};

struct iop_device_t {
  const char* name;     // "vmc", "hdd", "mass" ...
  unsigned int type;    // IOP_DT_* bits
  unsigned int version;
  const char* desc;
  iop_device_ops_t* ops;
};

// Registration. AddDrv calls the device's init; DelDrv its deinit. 0 on success.
int AddDrv(iop_device_t* device);
int DelDrv(const char* name);

// File calls through the manager, for IOP code (modules calling other devices). Paths
// carry the device name ("mass:x", "hdd0:__mbr"). Results as the drivers give them;
// -IO_ENODEV for an unknown device, -IO_EBADF for a descriptor that is not open,
// -IO_EMFILE when the descriptor table is full.
int iomanX_open(const char* name, int flags, int mode = 0666);
int iomanX_close(int fd);
int iomanX_read(int fd, void* buf, int size);
int iomanX_write(int fd, const void* buf, int size);
int iomanX_lseek(int fd, int offset, int whence);
int64_t iomanX_lseek64(int fd, int64_t offset, int whence);
int iomanX_ioctl(int fd, int cmd, void* data);
int iomanX_ioctl2(int fd, int cmd, void* arg, unsigned int arglen, void* buf, unsigned int buflen);
int iomanX_dopen(const char* name);
int iomanX_dclose(int fd);
int iomanX_dread(int fd, iox_dirent_t* entry);
int iomanX_remove(const char* name);
int iomanX_mkdir(const char* name, int mode = 0777);
int iomanX_rmdir(const char* name);
int iomanX_getstat(const char* name, iox_stat_t* stat);
int iomanX_chstat(const char* name, iox_stat_t* stat, unsigned int mask);
int iomanX_rename(const char* oldName, const char* newName);
int iomanX_format(const char* dev, const char* blockdev, void* arg, int arglen);
int iomanX_sync(const char* dev, int flag);
int iomanX_mount(const char* fsname, const char* devname, int flag, void* arg, int arglen);
int iomanX_umount(const char* fsname);
int iomanX_devctl(const char* name, int cmd, void* arg, unsigned int arglen, void* buf,
                  unsigned int buflen);

// The device record registered under a name, or null (used by modules that look up
// another device, and by the FTP view that walks the registry).
iop_device_t* iomanX_GetDevice(const char* name);
// Names of all registered devices in registration order; returns the count written.
int iomanX_ListDevices(const char** names, int max);
