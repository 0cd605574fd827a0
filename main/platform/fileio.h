// The EE's ROM file-I/O client (fio): calls routed to the IOP's I/O manager. Status
// records come in the older layout; a device that serves the extended layout has its
// mode word translated (folder 0x1000 -> 0x20, file 0x2000 -> 0x10).
#pragma once

#include "main/platform/io_common.h"

int fioOpen(const char* name, int flags);
int fioClose(int fd);
int fioRead(int fd, void* buf, int size);
int fioWrite(int fd, const void* buf, int size);
int fioLseek(int fd, int offset, int whence);
int fioIoctl(int fd, int cmd, void* arg);
int fioRemove(const char* name);
int fioMkdir(const char* name);
int fioRmdir(const char* name);
int fioDopen(const char* name);
int fioDclose(int fd);
int fioDread(int fd, io_dirent_t* entry);  // > 0 an entry, 0 at the end, < 0 an error
int fioGetstat(const char* name, io_stat_t* stat);
int fioChstat(const char* name, io_stat_t* stat, unsigned int mask);
