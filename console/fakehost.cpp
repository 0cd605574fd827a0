/*
 * Serves "host:" by rewriting names to paths under one folder and handing the calls on to iomanX.
 * Open and Dopen keep the inner descriptor in the file's privdata, where the later read, write,
 * seek and close calls find it; calls by name redirect and forward without keeping anything.
 * FakehostEntry sets the folder before it registers the device, and FakehostRedirectedPath offers
 * the same mapping without opening anything.
 */
#include "console/fakehost.h"

#include <cstdint>

#include "iop/platform/iomanx.h"
#include "iop/platform/loadcore.h"

namespace {

std::string folder;
bool active = false;

// The redirected path of a name inside "host:", or empty when a component is "..".
std::string Redirect(const char* name) {
  // With the folder "pfs0:/APPS/", "\dir\X.ELF" becomes "/dir/X.ELF", loses its leading slash and
  // ends as "pfs0:/APPS/dir/X.ELF". The folder is put in front as it is, so it has to bring its
  // own separator.
  std::string rest = name == nullptr ? "" : name;
  for (char& c : rest)
    if (c == '\\') c = '/';
  while (!rest.empty() && rest[0] == '/') rest.erase(0, 1);
  size_t start = 0;
  while (start <= rest.size()) {
    size_t end = rest.find('/', start);
    if (end == std::string::npos) end = rest.size();
    // Only a whole component counts: "a/../b" is refused, "a..b" passes. Backslashes are already
    // slashes here, so "a\..\b" is refused too.
    if (rest.compare(start, end - start, "..") == 0) return "";
    start = end + 1;
  }
  return folder + rest;
}

// privdata holds the descriptor number itself, not an address; it means something only after a
// successful Open or Dopen.
int Inner(iop_file_t* file) { return static_cast<int>(reinterpret_cast<intptr_t>(file->privdata)); }

int Open(iop_file_t* file, const char* name, int flags, int mode) {
  const std::string target = Redirect(name);
  if (target.empty()) return -IO_ENOENT;
  const int fd = iomanX_open(target.c_str(), flags, mode);
  if (fd < 0) return fd;
  file->privdata = reinterpret_cast<void*>(static_cast<intptr_t>(fd));
  return 0;
}

int Close(iop_file_t* file) { return iomanX_close(Inner(file)); }
int Read(iop_file_t* file, void* buf, int size) { return iomanX_read(Inner(file), buf, size); }
int Write(iop_file_t* file, void* buf, int size) { return iomanX_write(Inner(file), buf, size); }
int Lseek(iop_file_t* file, int offset, int whence) {
  return iomanX_lseek(Inner(file), offset, whence);
}
int64_t Lseek64(iop_file_t* file, int64_t offset, int whence) {
  return iomanX_lseek64(Inner(file), offset, whence);
}

int Dopen(iop_file_t* file, const char* name) {
  const std::string target = Redirect(name);
  if (target.empty()) return -IO_ENOENT;
  const int fd = iomanX_dopen(target.c_str());
  if (fd < 0) return fd;
  file->privdata = reinterpret_cast<void*>(static_cast<intptr_t>(fd));
  return 0;
}

int Dclose(iop_file_t* file) { return iomanX_dclose(Inner(file)); }
int Dread(iop_file_t* file, iox_dirent_t* entry) { return iomanX_dread(Inner(file), entry); }

int Getstat(iop_file_t*, const char* name, iox_stat_t* stat) {
  const std::string target = Redirect(name);
  return target.empty() ? -IO_ENOENT : iomanX_getstat(target.c_str(), stat);
}

int Remove(iop_file_t*, const char* name) {
  const std::string target = Redirect(name);
  return target.empty() ? -IO_ENOENT : iomanX_remove(target.c_str());
}

int Mkdir(iop_file_t*, const char* name, int mode) {
  const std::string target = Redirect(name);
  return target.empty() ? -IO_ENOENT : iomanX_mkdir(target.c_str(), mode);
}

int Rmdir(iop_file_t*, const char* name) {
  const std::string target = Redirect(name);
  return target.empty() ? -IO_ENOENT : iomanX_rmdir(target.c_str());
}

iop_device_ops_t operations = [] {
  iop_device_ops_t ops{};
  ops.open = Open;
  ops.close = Close;
  ops.read = Read;
  ops.write = Write;
  ops.lseek = Lseek;
  ops.remove = Remove;
  ops.mkdir = Mkdir;
  ops.rmdir = Rmdir;
  ops.dopen = Dopen;
  ops.dclose = Dclose;
  ops.dread = Dread;
  ops.getstat = Getstat;
  ops.lseek64 = Lseek64;
  return ops;
}();

iop_device_t device = {"host", IOP_DT_FS | IOP_DT_FSEXT, 1, "host redirection", &operations};

}  // namespace

int FakehostEntry(int argc, char** argv) {
  if (argc < 2 || argv[1] == nullptr) return MODULE_NO_RESIDENT_END;
  folder = argv[1];
  // The name has to be free before AddDrv. The result is ignored, so a missing "host" device does
  // not stop the start.
  DelDrv("host");
  if (AddDrv(&device) != 0) return MODULE_NO_RESIDENT_END;
  active = true;
  return MODULE_RESIDENT_END;
}

// active is not cleared again, so the lookup decides: the registered "host" must be this very
// device, compared by address, and another one under the same name ends the redirection.
std::string FakehostRedirectedPath(const std::string& path) {
  // An IOP reset removes the device; the redirection ends with it.
  if (!active || iomanX_GetDevice("host") != &device || path.compare(0, 5, "host:") != 0)
    return "";
  return Redirect(path.c_str() + 5);
}
