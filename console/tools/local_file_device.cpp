/*
 * Registers the folder of a host file as a device and returns the file's path on it, or an empty
 * string on failure.
 */
#include "console/tools/local_file_device.h"

#include <cstdlib>

#include "console/devices/host_folder_device.h"

namespace {

constexpr const char* kSaveFileDevice = "cardfile";

}  // namespace

std::string LocalFileDevicePath(const std::string& local) {
  const size_t slash = local.rfind('/');
  // "out/a.bin" splits into "out/" and "a.bin", giving "cardfile:a.bin"; a trailing slash leaves
  // no name and fails.
  const std::string folder = slash == std::string::npos ? "." : local.substr(0, slash + 1);
  const std::string name = slash == std::string::npos ? local : local.substr(slash + 1);
  char* real = realpath(folder.c_str(), nullptr);
  if (real == nullptr || name.empty()) {
    std::free(real);
    return "";
  }
  HostFolderDevice device;
  device.name = kSaveFileDevice;
  device.unitFolders = {real};
  device.description = "save archive folder";
  std::free(real);
  if (AddHostFolderDevice(device) != 0) return "";
  return std::string(kSaveFileDevice) + ":" + name;
}
