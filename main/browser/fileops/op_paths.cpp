/*
 * Recognises devices by path prefix, builds the strings given to the drivers, and waits for
 * memory-card requests. Operations join a path first, choose their call by DeviceOfPath, and then
 * reshape the path with PathAfterDevice or HostSeparators where the device needs it. Output
 * buffers must hold kPathSize bytes, since no size is passed.
 */
#include "main/browser/fileops/op_paths.h"

#include <cstdio>
#include <cstring>

#include "main/browser/device_io/device_io.h"
#include "main/config/settings.h"
#include "main/platform/libmc.h"

namespace {

bool Starts(const char* text, const char* prefix) {
  return std::strncmp(text, prefix, std::strlen(prefix)) == 0;
}

}  // namespace

OpDevice DeviceOfPath(const char* path) {
  // Prefixes are compared from the first character, so "vmc0:" does not match "mc".
  if (Starts(path, "mc")) return OpDevice::MemoryCard;
  if (Starts(path, "vmc")) return OpDevice::CardImage;
  if (Starts(path, "hdd")) return OpDevice::HardDisk;
  if (Starts(path, "pfs")) return OpDevice::Partition;
  if (Starts(path, "mass")) return OpDevice::Mass;
  if (Starts(path, "host")) return OpDevice::Host;
  if (Starts(path, "cdfs")) return OpDevice::Disc;
  return OpDevice::Other;
}

bool IsCardPath(const char* path) {
  const OpDevice device = DeviceOfPath(path);
  return device == OpDevice::MemoryCard || device == OpDevice::CardImage;
}

// The first two tests keep a short string from being read past its end. "mc1:/A" gives 1, "mc:/A"
// gives 0.
int CardPortOf(const char* path) { return path[0] != '\0' && path[1] != '\0' && path[2] == '1' ? 1 : 0; }

void PathAfterDevice(const char* path, char* out) {
  const char* colon = std::strchr(path, ':');
  const char* rest = colon == nullptr ? path : colon + 1;
  // "mc0:A" becomes "/A", and a path without a colon is used whole.
  std::snprintf(out, kPathSize, "%s%s", rest[0] == '/' ? "" : "/", rest);
}

void JoinOpPath(char* out, const char* folder, const char* name, int reserve) {
  char joined[kPathSize];
  std::snprintf(joined, sizeof joined, "%s%s", folder, name);
  if (Starts(joined, "hdd0:/")) {
    PreparePath(joined, out);
  } else {
    std::snprintf(out, kPathSize, "%s", joined);
  }
  // The name is fitted last, when out already has its final device form.
  FitNameToDevice(out, reserve);
}

void HostSeparators(char* path) {
  if (DeviceOfPath(path) != OpDevice::Host) return;
  char* colon = std::strchr(path, ':');
  for (char* at = colon == nullptr ? path : colon + 1; *at != '\0'; ++at)
    if (*at == '/') *at = '\\';
}

int CardRequestResult(int queued) {
  if (queued != 0) return sceMcResNoCard;
  int command = 0;
  int result = 0;
  // Blocks until the request has finished; result is not valid before that.
  mcSync(MC_WAIT, &command, &result);
  return result;
}
