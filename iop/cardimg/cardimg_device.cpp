// The "vmc" device: the card-image format served through the I/O manager. Each unit
// holds one image reached by an I/O-manager descriptor; the operations check, in this
// order, that the driver is initialised (-1), that the unit holds an image (-7) and that
// it is formatted (-5), and report every other failure as -1.
#include <climits>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "iop/cardimg/card_handle.h"
#include "iop/cardimg/cardimg.h"
#include "iop/cardimg/check.h"
#include "iop/cardimg/fat.h"
#include "iop/cardimg/format.h"
#include "iop/platform/iomanx.h"
#include "iop/platform/iop_stdio.h"
#include "iop/platform/loadcore.h"

namespace {

constexpr int kUnits = 2;

struct VmcUnit {
  int fd = -1;             // the image's descriptor; negative when empty
  CardImage* card = nullptr;
  unsigned generation = 0;  // changes with every mount, so stale descriptors are refused
  std::string path;         // the image's path as given to mount
  std::string image;        // the same path in one spelling (ImageKey)
  // The image file's identity as its device reports it (host files: inode and file
  // system), all zero when the device gives none.
  uint32_t identity[3] = {0, 0, 0};
};

struct VmcDriver {
  bool initialised = false;
  VmcUnit units[kUnits];
};

VmcDriver driver;

int ImageRead(void* context, uint32_t offset, void* buffer, uint32_t length) {
  const int fd = *static_cast<int*>(context);
  if (iomanX_lseek(fd, static_cast<int>(offset), FIO_SEEK_SET) != static_cast<int>(offset))
    return -1;
  return iomanX_read(fd, buffer, static_cast<int>(length));
}

int ImageWrite(void* context, uint32_t offset, const void* buffer, uint32_t length) {
  const int fd = *static_cast<int*>(context);
  if (iomanX_lseek(fd, static_cast<int>(offset), FIO_SEEK_SET) != static_cast<int>(offset))
    return -1;
  return iomanX_write(fd, buffer, static_cast<int>(length));
}

// Unmount and switch-off: the image's device is asked to make what was written durable,
// then the image is closed.
void CloseUnit(VmcUnit& unit) {
  if (unit.fd >= 0) iomanX_sync(unit.path.c_str(), 0);
  if (unit.fd >= 0) iomanX_close(unit.fd);
  unit.fd = -1;
  delete unit.card;
  unit.card = nullptr;
  unit.path.clear();
  unit.image.clear();
  std::memset(unit.identity, 0, sizeof unit.identity);
  ++unit.generation;
}

// One spelling for the paths of one file: the device name with its unit number (0 when
// none is given), and the path without empty, "." and ".." components, so that
// "mass:/cards/a.ps2", "mass0:cards//./a.ps2" and "mass:x/../cards/a.ps2" agree.
std::string ImageKey(const char* path) {
  const char* colon = std::strchr(path, ':');
  if (colon == nullptr) return path;
  const char* digits = path;
  while (digits < colon && !(*digits >= '0' && *digits <= '9')) ++digits;
  unsigned unit = 0;
  for (const char* d = digits; d < colon; ++d) unit = unit * 10 + static_cast<unsigned>(*d - '0');
  std::vector<std::string> parts;
  std::string part;
  for (const char* p = colon + 1;; ++p) {
    if (*p == '/' || *p == '\0') {
      if (part == "..") {
        if (!parts.empty()) parts.pop_back();
      } else if (!part.empty() && part != ".") {
        parts.push_back(part);
      }
      part.clear();
      if (*p == '\0') break;
    } else {
      part += *p;
    }
  }
  std::string key = std::string(path, digits) + std::to_string(unit) + ":";
  for (size_t i = 0; i < parts.size(); ++i) key += (i > 0 ? "/" : "") + parts[i];
  return key;
}

bool SameImage(const VmcUnit& unit, const std::string& key, const uint32_t identity[3]) {
  if (unit.image == key) return true;
  const bool known = identity[0] != 0 || identity[1] != 0 || identity[2] != 0;
  return known && std::memcmp(unit.identity, identity, sizeof unit.identity) == 0;
}

// The common checks; on success *card is the unit's card.
int CheckUnit(int unitNumber, bool needFormatted, CardImage** card) {
  if (!driver.initialised) return kVmcFail;
  if (unitNumber < 0 || unitNumber >= kUnits || driver.units[unitNumber].fd < 0)
    return kVmcNoImage;
  VmcUnit& unit = driver.units[unitNumber];
  if (needFormatted && !unit.card->formatted) return kVmcNotFormatted;
  *card = unit.card;
  return 0;
}

// The checks for an open file or folder; on success *handle is its state.
int CheckHandle(iop_file_t* f, bool folder, CardImage** card, CardHandle** handle) {
  const int rc = CheckUnit(f->unit, true, card);
  if (rc < 0) return rc;
  *handle = CardHandleOf(f->privdata, folder, driver.units[f->unit].generation);
  return *handle == nullptr ? kVmcFail : 0;
}

// Every failure of the format library is the device's general failure.
int Result(int rc) { return rc < 0 ? kVmcFail : rc; }

int VmcInit(iop_device_t*) {
  if (!driver.initialised) {
    for (VmcUnit& unit : driver.units) {
      unit.fd = -1;
      unit.card = nullptr;
    }
    driver.initialised = true;
  }
  return 0;
}

int VmcDeinit(iop_device_t*) {
  if (!driver.initialised) return kVmcFail;
  for (VmcUnit& unit : driver.units) CloseUnit(unit);
  driver.initialised = false;
  return 0;
}

int VmcFormat(iop_file_t* f, const char*, const char*, void*, int) {
  CardImage* card;
  const int rc = CheckUnit(f->unit, false, &card);
  if (rc < 0) return rc;
  // The unit keeps its state: a newly formatted image is used after mounting it again.
  // Descriptors opened before belong to the old file system: their clusters and entry
  // places now name free space of the new one, so they are refused from now on.
  ++driver.units[f->unit].generation;
  const bool wasFormatted = card->formatted;
  const int formatted = CardFormat(card);
  card->formatted = wasFormatted && formatted == 0;
  return Result(formatted);
}

int OpenHandle(iop_file_t* f, const char* name, int flags, bool folder) {
  CardImage* card;
  const int rc = CheckUnit(f->unit, true, &card);
  if (rc < 0) return rc;
  CardHandle* handle;
  if (CardHandleOpen(card, name, flags, folder, driver.units[f->unit].generation, &handle) < 0)
    return kVmcFail;
  f->privdata = handle;
  return 1;
}

int VmcOpen(iop_file_t* f, const char* name, int flags, int) {
  return OpenHandle(f, name, flags, false);
}

int VmcDopen(iop_file_t* f, const char* name) { return OpenHandle(f, name, 0, true); }

int VmcClose(iop_file_t* f) {
  CardHandleClose(&f->privdata);
  return 0;
}

int VmcRead(iop_file_t* f, void* buf, int size) {
  CardImage* card;
  CardHandle* handle;
  const int rc = CheckHandle(f, false, &card, &handle);
  if (rc < 0) return rc;
  if (size < 0) return kVmcFail;
  return Result(CardReadFile(card, &handle->file, static_cast<uint8_t*>(buf),
                             static_cast<uint32_t>(size)));
}

int VmcWrite(iop_file_t* f, void* buf, int size) {
  CardImage* card;
  CardHandle* handle;
  const int rc = CheckHandle(f, false, &card, &handle);
  if (rc < 0) return rc;
  if (size < 0) return kVmcFail;
  return Result(CardWriteFile(card, &handle->file, static_cast<const uint8_t*>(buf),
                              static_cast<uint32_t>(size)));
}

int VmcLseek(iop_file_t* f, int offset, int whence) {
  CardImage* card;
  CardHandle* handle;
  const int rc = CheckHandle(f, false, &card, &handle);
  if (rc < 0) return rc;
  return Result(CardSeekFile(&handle->file, offset, whence));
}

// The next live entry, -1 when none is left, or kVmcUnreadableFolder when the rest of
// the folder cannot be read (so a damaged folder is not taken for a complete one).
int VmcDread(iop_file_t* f, iox_dirent_t* entry) {
  CardImage* card;
  CardHandle* handle;
  const int rc = CheckHandle(f, true, &card, &handle);
  if (rc < 0) return rc;
  const int read = CardHandleReadDir(card, handle, entry);
  if (read > 0) return 1;
  return read < 0 ? kVmcUnreadableFolder : kVmcFail;
}

int VmcIoctl(iop_file_t* f, int cmd, void* data) {
  CardImage* card;
  const int rc = CheckUnit(f->unit, true, &card);
  if (rc < 0) return rc;
  if (cmd != kVmcIoctlRecover || data == nullptr) return 0;
  const char* path = static_cast<const char*>(data);
  const char* colon = std::strchr(path, ':');
  return Result(CardRecover(card, colon ? colon + 1 : path));
}

#define VMC_PATH_OP(call)                      \
  CardImage* card;                             \
  const int rc = CheckUnit(f->unit, true, &card); \
  if (rc < 0) return rc;                       \
  return Result(call)

int VmcRemove(iop_file_t* f, const char* name) { VMC_PATH_OP(CardRemove(card, name)); }
int VmcMkdir(iop_file_t* f, const char* name, int) { VMC_PATH_OP(CardMkdir(card, name)); }
int VmcRmdir(iop_file_t* f, const char* name) { VMC_PATH_OP(CardRmdir(card, name)); }
int VmcGetstat(iop_file_t* f, const char* name, iox_stat_t* stat) {
  VMC_PATH_OP(CardGetStat(card, name, stat));
}
int VmcChstat(iop_file_t* f, const char* name, iox_stat_t* stat, unsigned int mask) {
  VMC_PATH_OP(CardChStat(card, name, stat, mask));
}
int VmcRename(iop_file_t* f, const char* oldName, const char* newName) {
  VMC_PATH_OP(CardRename(card, oldName, newName));
}
#undef VMC_PATH_OP

int VmcMount(iop_file_t* f, const char*, const char* devname, int flag, void*, int) {
  if (f->unit < 0 || f->unit >= kUnits) return kVmcNoImage;
  VmcUnit& unit = driver.units[f->unit];
  if (unit.fd >= 0) return kVmcAlreadyMounted;
  if (devname == nullptr) return kVmcCannotOpenImage;
  // One image on both units would have two caches that do not see each other's changes
  // and hand out the same clusters twice.
  const std::string key = ImageKey(devname);
  uint32_t identity[3] = {0, 0, 0};
  iox_stat_t stat;
  if (iomanX_getstat(devname, &stat) == 0) {
    identity[0] = stat.private_0;
    identity[1] = stat.private_1;
    identity[2] = stat.private_2;
  }
  for (const VmcUnit& other : driver.units)
    if (other.fd >= 0 && SameImage(other, key, identity)) return kVmcAlreadyMounted;
  // Flag 1 mounts read-only, as for partitions: the image is only read, and every change
  // fails when it reaches the image.
  const bool readOnly = (flag & kVmcMountReadOnly) != 0;
  const int fd = iomanX_open(devname, readOnly ? FIO_O_RDONLY : FIO_O_RDWR, 0666);
  if (fd < 0) return kVmcCannotOpenImage;
  // The image stays locked while it is mounted, so that no other program changes it
  // under this cache; a device without host files has no lock to take.
  int exclusive = readOnly ? 0 : 1;
  if ((flag & kVmcMountUnlocked) == 0 &&
      iomanX_ioctl2(fd, kImageLockRequest, &exclusive, sizeof exclusive, nullptr, 0) == -IO_EBUSY) {
    iomanX_close(fd);
    return kVmcImageInUse;
  }
  auto* card = new (std::nothrow) CardImage;
  if (card == nullptr) {
    iomanX_close(fd);
    return kVmcFail;
  }
  unit.fd = fd;
  unit.card = card;
  unit.path = devname;
  unit.image = key;
  std::memcpy(unit.identity, identity, sizeof unit.identity);
  ++unit.generation;
  const int size = iomanX_lseek(fd, 0, FIO_SEEK_END);
  const CardImageIo io{&unit.fd, ImageRead, ImageWrite};
  const int rc = size < 0 ? kVmcShortSuperblock
                          : CardMountImage(card, io, static_cast<uint32_t>(size), true);
  if (rc < 0) {
    CloseUnit(unit);
    return rc;
  }
  return 0;
}

int VmcUmount(iop_file_t* f, const char*) {
  if (f->unit >= 0 && f->unit < kUnits) CloseUnit(driver.units[f->unit]);
  return 0;
}

// The check's report: lines of text into the caller's buffer, cut to fit.
struct ReportBuffer {
  char* text;
  unsigned size;
  unsigned used;
};

void AppendLine(void* context, const char* line) {
  auto* report = static_cast<ReportBuffer*>(context);
  if (report->text == nullptr || report->size == 0) return;
  for (const char* p = line; *p != '\0' && report->used + 2 < report->size; ++p)
    report->text[report->used++] = *p;
  if (report->used + 1 < report->size) report->text[report->used++] = '\n';
  report->text[report->used] = '\0';
}

int VmcDevctl(iop_file_t* f, const char*, int cmd, void* arg, unsigned int arglen, void* buf,
              unsigned int buflen) {
  CardImage* card;
  const int rc = CheckUnit(f->unit, true, &card);
  if (rc < 0) return rc;
  switch (cmd) {
    case kVmcDevctlClean: return Result(CardCleanFat(card));
    case kVmcDevctlFreeBytes: {
      const int free = CardCountFreeClusters(card);
      if (free < 0) return kVmcFail;
      const long long bytes = static_cast<long long>(free) * kCardClusterLen;
      return bytes > INT_MAX ? INT_MAX : static_cast<int>(bytes);
    }
    case kVmcDevctlReplace: {
      const char* paths = static_cast<const char*>(arg);
      if (paths == nullptr || arglen < 4 || paths[arglen - 1] != '\0') return kVmcFail;
      const size_t first = std::strlen(paths);
      if (first + 1 >= arglen) return kVmcFail;
      return Result(CardReplaceContents(card, paths, paths + first + 1));
    }
    case kVmcDevctlCheck: {
      ReportBuffer report{static_cast<char*>(buf), buflen, 0};
      if (report.text != nullptr && buflen > 0) report.text[0] = '\0';
      return CardCheck(card, AppendLine, &report);
    }
    default: return 0;
  }
}

int VmcNotSupported() { return kVmcNotSupported; }
int VmcChdir(iop_file_t*, const char*) { return VmcNotSupported(); }
int VmcSync(iop_file_t*, const char*, int) { return VmcNotSupported(); }
int64_t VmcLseek64(iop_file_t*, int64_t, int) { return VmcNotSupported(); }
int VmcSymlink(iop_file_t*, const char*, const char*) { return VmcNotSupported(); }
int VmcReadlink(iop_file_t*, const char*, char*, unsigned int) { return VmcNotSupported(); }
int VmcIoctl2(iop_file_t*, int, void*, unsigned int, void*, unsigned int) {
  return VmcNotSupported();
}

iop_device_ops_t vmcOps = {
    VmcInit,   VmcDeinit, VmcFormat,  VmcOpen,    VmcClose,   VmcRead,    VmcWrite,
    VmcLseek,  VmcIoctl,  VmcRemove,  VmcMkdir,   VmcRmdir,   VmcDopen,   VmcClose,
    VmcDread,  VmcGetstat, VmcChstat, VmcRename,  VmcChdir,   VmcSync,    VmcMount,
    VmcUmount, VmcLseek64, VmcDevctl, VmcSymlink, VmcReadlink, VmcIoctl2,
};

iop_device_t vmcDevice = {"vmc", IOP_DT_FS | IOP_DT_FSEXT, 1, "Virtual Memory Card s_Vmc_Driver",
                          &vmcOps};

}  // namespace

int CardImgModuleStart(int, char**) {
  iop_printf("cardimgfs: Version 1.2\n");
  DelDrv("vmc");
  return AddDrv(&vmcDevice) == 0 ? MODULE_RESIDENT_END : MODULE_NO_RESIDENT_END;
}
