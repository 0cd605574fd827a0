#include "console/iop/standin_modules.h"

#include <sys/stat.h>

#include "console/console_model.h"
#include "console/devices/host_folder_device.h"
#include "iop/platform/loadcore.h"

namespace {

bool FolderExists(const std::string& path) {
  struct stat info;
  return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

}  // namespace

int PoweroffHandlerStart(int, char**) { return MODULE_RESIDENT_END; }
int IomanxStart(int, char**) { return MODULE_RESIDENT_END; }
int FileioServerStart(int, char**) { return MODULE_RESIDENT_END; }
int Dev9Start(int, char**) { return MODULE_RESIDENT_END; }
int SmsUtilsStart(int, char**) { return MODULE_RESIDENT_END; }
int NetworkFileServerStart(int, char**) { return MODULE_RESIDENT_END; }
int UsbHostDriverStart(int, char**) { return MODULE_RESIDENT_END; }
int PadmanStart(int, char**) { return MODULE_RESIDENT_END; }
int RomLoaderStart(int, char**) { return MODULE_NO_RESIDENT_END; }

// The network host: the console folder's host/ folder, with the older status layout and
// years counted from 1900, as the host file driver reports them.
int HostDriverStart(int, char**) {
  HostFolderDevice device;
  device.name = "host";
  device.unitFolders = {ConsoleFolderPath("host")};
  device.extendedStat = false;
  device.yearsSince1900 = true;
  device.description = "network host file system";
  return AddHostFolderDevice(device) == 0 ? MODULE_RESIDENT_END : MODULE_NO_RESIDENT_END;
}

// USB mass storage: unit 0 is the folder mass/, units 1 to 9 the folders mass1/ to mass9/;
// a missing folder is a unit with no device attached.
int UsbMassDriverStart(int, char**) {
  HostFolderDevice device;
  device.name = "mass";
  for (int unit = 0; unit < 10; ++unit) {
    const std::string folder =
        ConsoleFolderPath(unit == 0 ? "mass" : "mass" + std::to_string(unit));
    device.unitFolders.push_back(FolderExists(folder) ? folder : std::string());
  }
  device.extendedStat = true;
  device.description = "USB mass storage";
  return AddHostFolderDevice(device) == 0 ? MODULE_RESIDENT_END : MODULE_NO_RESIDENT_END;
}
