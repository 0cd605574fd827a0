/*
 * Joins folder and name, creates the folder with the call its device needs, and brings the
 * devices' different signs of an existing name to one code.
 */
#include "main/browser/fileops/make_folder.h"

#include "main/browser/device_io/device_io.h"
#include "main/browser/fileops/op_paths.h"
#include "main/config/settings.h"
#include "main/platform/fileio.h"
#include "main/platform/filexio.h"
#include "main/platform/libmc.h"

namespace {

constexpr int kExists = -17;

bool OpensAsFolder(const char* path) {
  const DevHandle handle = DevOpenDir(path);
  if (handle < 0) return false;
  DevCloseDir(handle);
  return true;
}

}  // namespace

int MakeFolder(const char* folder, const char* name) {
  char path[kPathSize];
  JoinOpPath(path, folder, name);
  switch (DeviceOfPath(path)) {
    case OpDevice::Partition:
      return fileXioMkdir(path, 0777);
    case OpDevice::CardImage:
      // The probe finds folders only; a file of that name is left for fileXioMkdir to judge.
      return OpensAsFolder(path) ? kExists : fileXioMkdir(path, 0777);
    case OpDevice::MemoryCard: {
      char inner[kPathSize];
      PathAfterDevice(path, inner);
      const int result = CardRequestResult(mcMkDir(CardPortOf(path), 0, inner));
      // For this request the library's "no entry" result is taken to mean that the name is in use.
      return result == sceMcResNoEntry ? kExists : result;
    }
    case OpDevice::Mass:
      return fioMkdir(path);
    case OpDevice::Host:
      HostSeparators(path);
      // The separators are converted first, so the probe and fioMkdir see the same path.
      return OpensAsFolder(path) ? kExists : fioMkdir(path);
    default:
      return -1;
  }
}
