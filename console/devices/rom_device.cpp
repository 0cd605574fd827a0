/*
 * Serves a small read-only set of files as an IOP device, with contents generated on demand
 * instead of read from storage. Opening a file builds the set, picks the entry by name and gives
 * the descriptor its own copy; reads and seeks then work on that copy until the close frees it.
 * RegisterRomResidentDevices adds the device and the disc device to the I/O manager.
 */
#include "console/devices/rom_device.h"

#include <cstring>
#include <string>
#include <vector>

#include "console/console_model.h"
#include "console/devices/disc_standin.h"
#include "console/iop/iop_model.h"
#include "iop/platform/iomanx.h"

namespace {

// ROM files: ROMVER and the module images of the ROM's own modules.
struct RomFile {
  const char* name;
  std::vector<unsigned char> bytes;
};

// Built anew at each open and stat, so ROMVER follows a region changed between two calls.
std::vector<RomFile> RomFiles() {
  std::vector<RomFile> files;
  const char* version = RomVersionText();
  files.push_back({"ROMVER", std::vector<unsigned char>(version, version + std::strlen(version))});
  const struct {
    const char* file;
    const char* module;
  } modules[] = {{"SIO2MAN", "sio2man"}, {"MCMAN", "mcman"}, {"MCSERV", "mcserv"},
                 {"PADMAN", "padman"},   {"UDNL", "udnl"},   {"EELOADCNF", "eeloadcnf"},
                 {"ADDDRV", "addrv"}};
  for (const auto& module : modules) files.push_back({module.file, MakeIopModuleImage(module.module)});
  return files;
}

// Owned by the descriptor through privdata. The position stays between 0 and the size of bytes,
// which RomRead relies on for its subtraction.
struct OpenRomFile {
  std::vector<unsigned char> bytes;
  size_t position;
};

// Drops leading separators, so "rom0:/ROMVER" and "rom0:ROMVER" find the same file. A null name
// becomes an empty one, which matches no entry, and the later comparison is case-sensitive.
std::string RomName(const char* name) {
  std::string text = name == nullptr ? "" : name;
  while (!text.empty() && (text[0] == '/' || text[0] == '\\')) text.erase(0, 1);
  return text;
}

int RomInit(iop_device_t*) { return 0; }
int RomDeinit(iop_device_t*) { return 0; }

int RomOpen(iop_file_t* file, const char* name, int flags, int) {
  if (file->unit != 0) return -IO_ENODEV;
  // Tested before the lookup, so a write to an unknown name gives the read-only error too.
  if ((flags & FIO_O_WRONLY) != 0) return -IO_EROFS;
  const std::string wanted = RomName(name);
  for (auto& rom : RomFiles()) {
    if (wanted == rom.name) {
      // The list is a temporary of this loop, so its bytes can be moved out instead of copied.
      file->privdata = new OpenRomFile{std::move(rom.bytes), 0};
      return 0;
    }
  }
  return -IO_ENOENT;
}

int RomClose(iop_file_t* file) {
  delete static_cast<OpenRomFile*>(file->privdata);
  file->privdata = nullptr;
  return 0;
}

int RomRead(iop_file_t* file, void* buf, int size) {
  auto* open = static_cast<OpenRomFile*>(file->privdata);
  const size_t left = open->bytes.size() - open->position;
  // Cut to what is left: with 16 bytes and the position at 10, a request for 16 returns 6 and the
  // next one returns 0.
  const size_t count = static_cast<size_t>(size) < left ? static_cast<size_t>(size) : left;
  std::memcpy(buf, open->bytes.data() + open->position, count);
  open->position += count;
  return static_cast<int>(count);
}

int RomLseek(iop_file_t* file, int offset, int whence) {
  auto* open = static_cast<OpenRomFile*>(file->privdata);
  // Computed in 64 bits so that adding the offset cannot overflow. In a 16-byte file, -4 from the
  // end gives 12.
  long long base = whence == FIO_SEEK_CUR ? static_cast<long long>(open->position)
                   : whence == FIO_SEEK_END ? static_cast<long long>(open->bytes.size()) : 0;
  const long long target = base + offset;
  // The position just past the last byte is allowed; a refused seek leaves the old position in
  // place.
  if (target < 0 || target > static_cast<long long>(open->bytes.size())) return -IO_EINVAL;
  open->position = static_cast<size_t>(target);
  return static_cast<int>(target);
}

int RomGetstat(iop_file_t* file, const char* name, iox_stat_t* stat) {
  if (file->unit != 0) return -IO_ENODEV;
  const std::string wanted = RomName(name);
  for (const auto& rom : RomFiles()) {
    if (wanted == rom.name) {
      std::memset(stat, 0, sizeof *stat);
      stat->mode = FIO_SO_IFREG | FIO_SO_IROTH | FIO_SO_IXOTH;
      stat->size = static_cast<uint32_t>(rom.bytes.size());
      return 0;
    }
  }
  return -IO_ENOENT;
}

// Filled by position, so the entries must keep the order of iop_device_ops_t. Null marks an
// operation this device does not offer.
iop_device_ops_t romOps = {
    RomInit, RomDeinit, nullptr, RomOpen,    RomClose, RomRead, nullptr, RomLseek, nullptr,
    nullptr, nullptr,   nullptr, nullptr,    nullptr,  nullptr, RomGetstat, nullptr, nullptr,
    nullptr, nullptr,   nullptr, nullptr,    nullptr,  nullptr, nullptr, nullptr, nullptr,
};
iop_device_t romDevice = {"rom", IOP_DT_FS, 1, "ROM", &romOps};

// Holds the text RomVersionText returns a pointer to; the next call rewrites it, so callers should
// copy what they want to keep.
std::string romVersion;

}  // namespace

const char* RomVersionText() {
  // Version 2.20, the region letter, 'C' for a retail console, the ROM's date.
  romVersion = std::string("0220") + CurrentConsoleSettings().region + "C20060905";
  return romVersion.c_str();
}

void RegisterRomResidentDevices() {
  AddDrv(&romDevice);
  RegisterDiscDevice();
}
