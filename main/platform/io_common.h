// Types and constants shared by the EE file services and the IOP's I/O manager: open
// flags, the two status layouts and the directory records. Written from what the
// program and its modules use; values are the console's.
#pragma once

#include <cstdint>

// Open flags.
constexpr int FIO_O_RDONLY = 0x0001;
constexpr int FIO_O_WRONLY = 0x0002;
constexpr int FIO_O_RDWR = 0x0003;
constexpr int FIO_O_NBLOCK = 0x0010;
constexpr int FIO_O_APPEND = 0x0100;
constexpr int FIO_O_CREAT = 0x0200;
constexpr int FIO_O_TRUNC = 0x0400;
constexpr int FIO_O_EXCL = 0x0800;

// Seek origins.
constexpr int FIO_SEEK_SET = 0;
constexpr int FIO_SEEK_CUR = 1;
constexpr int FIO_SEEK_END = 2;

// Mode word of the extended status layout (fileXio).
constexpr uint32_t FIO_S_IFMT = 0xF000;
constexpr uint32_t FIO_S_IFLNK = 0x4000;
constexpr uint32_t FIO_S_IFREG = 0x2000;
constexpr uint32_t FIO_S_IFDIR = 0x1000;
constexpr uint32_t FIO_S_IRWXU = 0700;
constexpr uint32_t FIO_S_IRWXG = 0070;
constexpr uint32_t FIO_S_IRWXO = 0007;

// Mode word of the older status layout (fio).
constexpr uint32_t FIO_SO_IFMT = 0x0038;
constexpr uint32_t FIO_SO_IFLNK = 0x0008;
constexpr uint32_t FIO_SO_IFREG = 0x0010;
constexpr uint32_t FIO_SO_IFDIR = 0x0020;
constexpr uint32_t FIO_SO_IROTH = 0x0004;
constexpr uint32_t FIO_SO_IWOTH = 0x0002;
constexpr uint32_t FIO_SO_IXOTH = 0x0001;

// chstat masks.
constexpr unsigned FIO_CST_MODE = 0x01;
constexpr unsigned FIO_CST_ATTR = 0x02;
constexpr unsigned FIO_CST_SIZE = 0x04;
constexpr unsigned FIO_CST_CT = 0x08;
constexpr unsigned FIO_CST_AT = 0x10;
constexpr unsigned FIO_CST_MT = 0x20;
constexpr unsigned FIO_CST_PRVT = 0x40;

// Time stamps in both layouts: reserved, second, minute, hour, day, month, year (u16 LE).
// Extended status record (64 bytes).
struct iox_stat_t {
  uint32_t mode;
  uint32_t attr;
  uint32_t size;
  uint8_t ctime[8];
  uint8_t atime[8];
  uint8_t mtime[8];
  uint32_t hisize;
  uint32_t private_0;
  uint32_t private_1;
  uint32_t private_2;
  uint32_t private_3;
  uint32_t private_4;
  uint32_t private_5;
};

struct iox_dirent_t {
  iox_stat_t stat;
  char name[256];
  void* unknown;
};

// Older status record.
struct io_stat_t {
  uint32_t mode;
  uint32_t attr;
  uint32_t size;
  uint8_t ctime[8];
  uint8_t atime[8];
  uint8_t mtime[8];
  uint32_t hisize;
};

struct io_dirent_t {
  io_stat_t stat;
  char name[256];
  uint32_t unknown;
};

// Error codes (negated on return), as the console's C library numbers them.
constexpr int IO_EPERM = 1;
constexpr int IO_ENOENT = 2;
constexpr int IO_EIO = 5;
constexpr int IO_ENXIO = 6;
constexpr int IO_EBADF = 9;
constexpr int IO_ENOMEM = 12;
constexpr int IO_EACCES = 13;
constexpr int IO_EBUSY = 16;
constexpr int IO_EEXIST = 17;
constexpr int IO_EXDEV = 18;
constexpr int IO_ENODEV = 19;
constexpr int IO_ENOTDIR = 20;
constexpr int IO_EISDIR = 21;
constexpr int IO_EINVAL = 22;
constexpr int IO_EMFILE = 24;
constexpr int IO_EFBIG = 27;
constexpr int IO_ENOSPC = 28;
constexpr int IO_ESPIPE = 29;
constexpr int IO_EROFS = 30;
constexpr int IO_ENAMETOOLONG = 91;
constexpr int IO_ENOTEMPTY = 90;
constexpr int IO_ENOSYS = 88;
constexpr int IO_ENOTSUP = 134;
