#include "console/boot_folder_hint.h"

#include "main/platform/filexio.h"

namespace {

// "mc0:/BOOT/BOOT.ELF" -> device "mc0", folder "/BOOT"; false for a program in a root.
bool SplitBootPath(const std::string& path, std::string* device, std::string* folder) {
  const size_t colon = path.find(':');
  const size_t slash = path.rfind('/');
  if (colon == std::string::npos || slash == std::string::npos || slash <= colon + 1) return false;
  *device = path.substr(0, colon);
  *folder = path.substr(colon + 1, slash - colon - 1);
  if (folder->empty() || (*folder)[0] != '/') *folder = "/" + *folder;
  return true;
}

// How a user makes the folder on the host side, or "" for a device kestrel cannot say.
std::string HowToMake(const ConsoleSettings& settings, const std::string& device, const std::string& folder) {
  if (device == "mc0" || device == "mc1")
    return "kestrel card " + settings.folder + "/" + device + ".ps2 mkdir " + folder;
  if (device == "mass" || device == "host") return "mkdir -p " + settings.folder + "/" + device + folder;
  return {};
}

}  // namespace

std::string MissingBootFolderHint(const ConsoleSettings& settings) {
  std::string device, folder;
  if (!SplitBootPath(settings.bootPath, &device, &folder)) return {};
  const std::string how = HowToMake(settings, device, folder);
  if (how.empty()) return {};
  const int fd = fileXioDopen((device + ":" + folder).c_str());
  if (fd >= 0) {
    fileXioDclose(fd);
    return {};
  }
  if (fd != -IO_ENOENT) return {};  // no card, no device: other messages say so
  return "the boot folder " + device + ":" + folder + " does not exist, so the configuration cannot be saved "
         "there; make it with `" + how + "`, or start with --boot naming a folder that exists";
}
