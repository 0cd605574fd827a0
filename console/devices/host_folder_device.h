// A device of the I/O manager served from host folders: USB mass storage (mass:,
// units 0 to 9), the network host (host:), and any folder a host tool needs to reach
// through the I/O manager. Every path is taken apart component by component and never
// leaves the unit's folder: ".." at the top, absolute host paths and symbolic links that
// lead outside are refused as a missing entry would be.
#pragma once

#include <string>
#include <vector>

struct HostFolderDevice {
  std::string name;                      // device name without ':' ("mass", "host")
  std::vector<std::string> unitFolders;  // host folder per unit; empty text: no such unit
  bool extendedStat = true;   // status in the extended layout (folder 0x1000, file 0x2000)
                              // or the older one (0x20 / 0x10)
  bool yearsSince1900 = false;  // time stamps carry years since 1900 (the network host's way)
  bool readOnly = false;
  std::string description;
};

// Registers the device with the I/O manager (replacing one of the same name).
int AddHostFolderDevice(const HostFolderDevice& device);
// The same confinement for a device of its own kept in host folders (the partition
// file-system stand-in): the host path of `inner` under `folder`, false when refused.
bool ResolveHostFolderPath(const std::string& folder, const std::string& inner, std::string* out);
// A host file's status in the layout the config asks for (times as Japan time).
struct stat;
struct iox_stat_t;
void FillHostFolderStat(const HostFolderDevice& config, const struct stat& info, iox_stat_t* stat);

// The host path a device path names ("mass:APPS/X.ELF" -> folder/APPS/X.ELF), after the
// same confinement checks; empty when the path is refused or the device is not a host
// folder device.
std::string HostPathOfDevicePath(const std::string& devicePath);
