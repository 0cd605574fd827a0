#include "console/tools/mount_open.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include "console/devices/ata_disk.h"
#include "console/devices/card_journal.h"
#include "console/devices/host_errors.h"
#include "console/devices/image_lock.h"
#include "console/iop/iop_model.h"
#include "console/tools/card_image_file.h"
#include "console/tools/card_memory_image.h"
#include "console/tools/hdd_files.h"
#include "console/tools/image_open_error.h"
#include "console/tools/iop_module_start.h"
#include "iop/apadisk/apa_cache.h"
#include "iop/apadisk/apadisk.h"
#include "iop/cardimg/cardimg.h"
#include "iop/cardimg/superblock.h"
#include "iop/platform/iomanx.h"

namespace {

int Fail(const std::string& image, const std::string& why) {
  std::fprintf(stderr, "kestrel mount: %s: %s\n", image.c_str(), why.c_str());
  return 1;
}

// The image's real path (so that a link to it works too), or "" after a message.
std::string RealPath(const std::string& image) {
  char* resolved = realpath(image.c_str(), nullptr);
  if (resolved == nullptr) return Fail(image, ImageOpenReason(ConsoleErrorFromErrno(errno))), "";
  const std::string path = resolved;
  std::free(resolved);
  return path;
}

// Why an image cannot be used, from the open's or the lock's result.
int Refused(const std::string& image, int code) {
  if (code == -IO_EBUSY) {
    std::fprintf(stderr, "kestrel mount: %s\n", ImageInUseMessage(image).c_str());
    return 1;
  }
  return Fail(image, ImageOpenReason(code));
}

const char* CardMountProblem(int rc) {
  switch (rc) {
    case kVmcNotPs2Card: return "not a PS2 memory card (its card type is not 2)";
    case kVmcBadImageSize: return "its size fits no card layout";
    case kVmcShortSuperblock: return "shorter than a superblock";
    default: return "cannot be mounted as a card";
  }
}

// The data clusters the card-image device allocates from, in bytes (of the card as it
// is held in memory).
uint64_t CardDataBytes() {
  const unsigned char* bytes = nullptr;
  size_t size = 0;
  if (!MemoryImageBytes(&bytes, &size) || size < kCardSuperblockLen) return 0;
  CardSuperblock sb;
  ParseCardSuperblock(bytes, &sb);
  return sb.allocEnd > sb.allocOffset ? static_cast<uint64_t>(sb.allocEnd - sb.allocOffset) * kCardClusterLen : 0;
}

}  // namespace

int OpenCardVolume(const std::string& image, bool readOnly, MountedVolume* volume) {
  const std::string path = RealPath(image);
  if (path.empty()) return 1;
  // Locked before anything of it is read, for as long as it is mounted.
  int fd = -1;
  const int opened = OpenLockedImage(path, readOnly ? ImageLockKind::kShared : ImageLockKind::kExclusive, true, &fd);
  if (opened < 0) return Refused(image, opened);
  *volume = {MountKind::kCard, "vmc0:", readOnly, 0, fd};
  // A change interrupted earlier (a kill, a lost power) is rolled back before anything
  // else; a read-only mount shows the card the journal would roll back to.
  if (!readOnly && RecoverCardJournal(fd, path) < 0)
    return Fail(image, "an interrupted change cannot be rolled back (" + CardJournalPath(image) +
                           " stays for the next try)");
  if (readOnly && access(CardJournalPath(path).c_str(), F_OK) == 0)
    std::fprintf(stderr, "kestrel mount: %s: a change was interrupted; shown is the card as it was before it "
                         "(the next mount or command that writes rolls the image back)\n", image.c_str());
  IopReset();
  if (StartIopModule("cardimg", {}) != 0) return Fail(image, "the card-image module does not start");
  // The write-backs go through the locked descriptor, into the same file.
  if (LoadMemoryImage(fd, path, readOnly) != 0)
    return Fail(image, "cannot be read whole (card images hold at most 64 MiB)");
  volume->totalBytes = CardDataBytes();
  const std::string served = std::string(kMemoryImageDevice) + ":" + path.substr(path.rfind('/') + 1);
  const int flags = (readOnly ? kVmcMountReadOnly : 0) | kVmcMountUnlocked;  // the lock is held here
  const int mounted = iomanX_mount("vmc0:", served.c_str(), flags, nullptr, 0);
  if (mounted < 0) return Fail(image, CardMountProblem(mounted));
  iox_stat_t root;
  if (iomanX_getstat("vmc0:/", &root) == kVmcNotFormatted)
    return Fail(image, "the card is not formatted (kestrel card IMAGE format makes a file system)");
  return 0;
}

int OpenPartitionVolume(const std::string& image, const std::string& partition, bool readOnly,
                        MountedVolume* volume) {
  const std::string path = RealPath(image);
  if (path.empty()) return 1;
  *volume = {MountKind::kPartition, "pfs0:", readOnly, 0, -1};
  // The disk stand-in locks the image for as long as it is attached.
  const int attached = AtaAttachImage(0, path, readOnly);
  if (attached != 0) return Refused(image, attached);
  const std::string buffers = std::to_string(kApaMaxCacheBuffers);
  if (StartIopModule("atad_driver", {}) != 0 || StartIopModule("hdd_driver", {"-o", "4", "-n", buffers}) != 0)
    return Fail(image, "the partition driver does not start (is it a disk image?)");
  // Status 0 is a formatted, ready disk.
  if (iomanX_devctl("hdd0:", kApaDevctlStatus, nullptr, 0, nullptr, 0) != 0)
    return Fail(image, "not a formatted disk image (kestrel hdd IMAGE info tells more)");
  return MountHddPartition(partition, readOnly) == 0 ? 0 : 1;
}

void CloseVolume(MountedVolume* volume) {
  iomanX_umount(volume->device.c_str());
  if (volume->kind == MountKind::kPartition) {
    DelDrv("hdd");
    AtaPowerOff();
  }
  IopReset();
  if (volume->lockFd >= 0) close(volume->lockFd);
  volume->lockFd = -1;
}
