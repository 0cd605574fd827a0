// The host redirection: host: is served from a folder on another device (the folder of a
// program started from a hard-disk partition, "pfs0:/dir"), so that the program finds its
// files through host: as if it had been started from a network host.
#include <cstring>
#include <string>
#include <vector>

#include "console/devices/path_components.h"
#include "console/iop/standin_modules.h"
#include "iop/platform/iomanx.h"
#include "iop/platform/loadcore.h"

namespace {

// Set by FakehostStart and put in front of each name by Redirect.
std::string redirectFolder;  // "pfs0:/dir" without a trailing '/'

// Builds the path on the other device: with "pfs0:/dir", the name "DATA.TXT" becomes
// "pfs0:/dir/DATA.TXT". The parts are joined with '/' whatever separator the name used. False
// means SplitInnerPath refused the name, which the handlers report as -IO_ENOENT. A null name is
// handled as an empty one.
bool Redirect(const char* name, std::string* out) {
  std::vector<std::string> parts;
  if (!SplitInnerPath(name == nullptr ? "" : name, &parts)) return false;
  *out = redirectFolder;
  for (const auto& part : parts) *out += "/" + part;
  return true;
}

// The other device's descriptor is stored in the privdata pointer itself, so there is no memory to
// allocate or release. It is set only by a successful FakeOpen or FakeDopen.
int Descriptor(iop_file_t* file) { return static_cast<int>(reinterpret_cast<intptr_t>(file->privdata)); }

// Errors of the other device pass through unchanged. Its descriptor stays in privdata, and 0
// merely reports success.
int FakeOpen(iop_file_t* file, const char* name, int flags, int mode) {
  std::string path;
  if (!Redirect(name, &path)) return -IO_ENOENT;
  const int fd = iomanX_open(path.c_str(), flags, mode);
  if (fd < 0) return fd;
  file->privdata = reinterpret_cast<void*>(static_cast<intptr_t>(fd));
  return 0;
}
int FakeClose(iop_file_t* file) { return iomanX_close(Descriptor(file)); }
int FakeRead(iop_file_t* file, void* buf, int size) { return iomanX_read(Descriptor(file), buf, size); }
int FakeWrite(iop_file_t* file, void* buf, int size) { return iomanX_write(Descriptor(file), buf, size); }
int FakeLseek(iop_file_t* file, int offset, int whence) {
  return iomanX_lseek(Descriptor(file), offset, whence);
}
// Works as FakeOpen does, but the stored descriptor is a folder's and has to go back through
// FakeDclose.
int FakeDopen(iop_file_t* file, const char* name) {
  std::string path;
  if (!Redirect(name, &path)) return -IO_ENOENT;
  const int fd = iomanX_dopen(path.c_str());
  if (fd < 0) return fd;
  file->privdata = reinterpret_cast<void*>(static_cast<intptr_t>(fd));
  return 0;
}
int FakeDclose(iop_file_t* file) { return iomanX_dclose(Descriptor(file)); }
int FakeDread(iop_file_t* file, iox_dirent_t* entry) { return iomanX_dread(Descriptor(file), entry); }
// The handlers that work by name need no open file: they ignore the file argument and redirect the
// name afresh on each call.
int FakeGetstat(iop_file_t*, const char* name, iox_stat_t* stat) {
  std::string path;
  return Redirect(name, &path) ? iomanX_getstat(path.c_str(), stat) : -IO_ENOENT;
}
int FakeRemove(iop_file_t*, const char* name) {
  std::string path;
  return Redirect(name, &path) ? iomanX_remove(path.c_str()) : -IO_ENOENT;
}
int FakeMkdir(iop_file_t*, const char* name, int mode) {
  std::string path;
  return Redirect(name, &path) ? iomanX_mkdir(path.c_str(), mode) : -IO_ENOENT;
}
int FakeRmdir(iop_file_t*, const char* name) {
  std::string path;
  return Redirect(name, &path) ? iomanX_rmdir(path.c_str()) : -IO_ENOENT;
}

// Entries are bound by position, so a handler must stay in its operation's slot; a null slot has
// no handler here.
iop_device_ops_t fakehostOps = {
    nullptr,   nullptr,    nullptr,     FakeOpen,  FakeClose,  FakeRead,    FakeWrite,
    FakeLseek, nullptr,    FakeRemove,  FakeMkdir, FakeRmdir,  FakeDopen,   FakeDclose,
    FakeDread, FakeGetstat, nullptr,    nullptr,   nullptr,    nullptr,     nullptr,
    nullptr,   nullptr,    nullptr,     nullptr,   nullptr,    nullptr,
};
// Its address also serves as its identity: FakehostRedirectedPath compares it with the device
// registered as "host".
iop_device_t fakehostDevice = {"host", IOP_DT_FS | IOP_DT_FSEXT, 1, "host redirection", &fakehostOps};

}  // namespace

// The folder is the first argument after argv[0]. Without it the module ends before touching the
// present host: device.
int FakehostStart(int argc, char** argv) {
  if (argc < 2) return MODULE_NO_RESIDENT_END;
  redirectFolder = argv[1];
  // Redirect puts a '/' before each part, so "pfs0:/dir/" left as it is would give
  // "pfs0:/dir//DATA.TXT".
  while (!redirectFolder.empty() && (redirectFolder.back() == '/' || redirectFolder.back() == '\\'))
    redirectFolder.pop_back();
  // Frees the name "host" for this device. The result is not checked, so it does not matter
  // whether one was registered.
  DelDrv("host");
  return AddDrv(&fakehostDevice) == 0 ? MODULE_RESIDENT_END : MODULE_NO_RESIDENT_END;
}

// An empty result means that the path is not redirected: another device or none is registered as
// "host", the path does not begin with "host:", or Redirect refused the name.
std::string FakehostRedirectedPath(const std::string& path) {
  // An IOP reset removes the device; the redirection ends with it.
  if (iomanX_GetDevice("host") != &fakehostDevice || path.compare(0, 5, "host:") != 0) return "";
  std::string out;
  // 5 is the length of "host:"; Redirect expects the name without its device.
  return Redirect(path.c_str() + 5, &out) ? out : "";
}
