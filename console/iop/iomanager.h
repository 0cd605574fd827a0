// The model's I/O manager beyond what IOP code sees: path parsing shared with the EE file
// services, and the reset that an IOP reboot does.
#pragma once

#include <string>

#include "iop/platform/iomanx.h"

// Splits "mass1:APPS/X" into the device name "mass", unit 1 and the rest "APPS/X".
// False when the text has no ':' or no device name.
struct DevicePath {
  std::string device;
  int unit = 0;
  std::string rest;
};
bool ParseDevicePath(const char* path, DevicePath* out);

// The device an open descriptor belongs to, or null.
iop_device_t* IomanDeviceOfDescriptor(int fd);
// Number of descriptors open right now (tests check that nothing leaks).
int IomanOpenDescriptorCount();
// Removes every device (calling each deinit) and forgets every descriptor.
void IomanReset();
