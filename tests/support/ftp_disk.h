// Storage for FTP tests, made and read through the I/O manager as the console's own
// programs do: a formatted disk with partitions, and files of a device.
#pragma once

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>

#include "iop/platform/iomanx.h"

// A formatted disk: the standard partitions plus the named ones ("NAME,SIZE"), those
// listed in `formatted` with the partition file system.
inline void FormatFtpDisk(std::initializer_list<const char*> partitions,
                          std::initializer_list<const char*> formatted) {
  ASSERT_EQ(iomanX_format("hdd0:", nullptr, nullptr, 0), 0);
  for (const char* name : partitions) {
    const int fd = iomanX_open((std::string("hdd0:") + name).c_str(), FIO_O_RDWR | FIO_O_CREAT);
    ASSERT_GE(fd, 0) << name;
    iomanX_close(fd);
  }
  for (const char* name : formatted)
    ASSERT_EQ(iomanX_format("pfs:", (std::string("hdd0:") + name).c_str(), nullptr, 0), 0) << name;
}

// Reads a file through the I/O manager; "<result>" when it does not open.
inline std::string DeviceFile(const std::string& path) {
  const int fd = iomanX_open(path.c_str(), FIO_O_RDONLY);
  if (fd < 0) return "<" + std::to_string(fd) + ">";
  std::string bytes;
  char chunk[8192];
  int got;
  while ((got = iomanX_read(fd, chunk, sizeof chunk)) > 0) bytes.append(chunk, got);
  iomanX_close(fd);
  return bytes;
}
