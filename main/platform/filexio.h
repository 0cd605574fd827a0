// The EE's extended file-I/O client (fileXio), routed to the IOP's I/O manager.
#pragma once

#include <cstdint>

#include "main/platform/io_common.h"

// Offers file, folder, status, mount and device-control calls that use the extended status layout.
// Descriptors from the open calls feed the calls taking fd, with separate close calls for files
// and folders.
int fileXioInit();
void fileXioExit();
int fileXioOpen(const char* name, int flags, int mode = 0666);
int fileXioClose(int fd);
int fileXioRead(int fd, void* buf, int size);
int fileXioWrite(int fd, const void* buf, int size);
int fileXioLseek(int fd, int offset, int whence);
// A 32-bit offset ends at 2147483647, so positions from 2 GB upward need this call.
int64_t fileXioLseek64(int fd, int64_t offset, int whence);
int fileXioIoctl(int fd, int cmd, void* arg);
int fileXioIoctl2(int fd, int cmd, void* arg, unsigned int arglen, void* buf, unsigned int buflen);
int fileXioRemove(const char* name);
int fileXioMkdir(const char* name, int mode = 0777);
int fileXioRmdir(const char* name);
int fileXioDopen(const char* name);
int fileXioDclose(int fd);
int fileXioDread(int fd, iox_dirent_t* entry);  // > 0 an entry, 0 at the end, < 0 an error
int fileXioGetStat(const char* name, iox_stat_t* stat);
int fileXioChStat(const char* name, iox_stat_t* stat, unsigned int mask);
int fileXioRename(const char* oldName, const char* newName);
int fileXioFormat(const char* dev, const char* blockdev, const void* arg, int arglen);
int fileXioSync(const char* dev, int flag);
// The launcher passes "pfs0:" and the partition, with flag 1 for read-only, and takes a negative
// result as failure.
int fileXioMount(const char* mountpoint, const char* blockdev, int flag);
int fileXioUmount(const char* mountpoint);
int fileXioDevctl(const char* name, int cmd, void* arg, unsigned int arglen, void* buf,
                  unsigned int buflen);
