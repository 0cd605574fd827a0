#include "console/devices/mc_service.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>

#include "console/devices/card_journal.h"
#include "console/devices/image_lock.h"
#include "console/iop/iop_lock.h"
#include "iop/cardimg/card_ops.h"
#include "iop/cardimg/format.h"
#include "iop/platform/iomanx.h"
#include "iop/platform/loadcore.h"

namespace {

// 16,384 pages of 512 + 16 bytes: 16,384 * 528 = 8,650,752.
constexpr unsigned kNewCardBytes = 8650752;  // 8 MiB of pages with their spare areas

struct McSlot {
  int hostFd = -1;
  CardImage* card = nullptr;
  bool changed = false;
  unsigned generation = 0;
};

McSlot slots[2];

// The context points at the descriptor instead of holding it, so the variable must outlive the
// mounted card. A read that crosses the end of the file returns the shorter count, not an error.
int HostReadAt(void* context, uint32_t offset, void* buffer, uint32_t length) {
  const int fd = *static_cast<int*>(context);
  const ssize_t got = pread(fd, buffer, length, static_cast<off_t>(offset));
  return got < 0 ? -IO_EIO : static_cast<int>(got);
}

int HostWriteAt(void* context, uint32_t offset, const void* buffer, uint32_t length) {
  const int fd = *static_cast<int*>(context);
  const ssize_t put = pwrite(fd, buffer, length, static_cast<off_t>(offset));
  return put < 0 ? -IO_EIO : static_cast<int>(put);
}

void Eject(McSlot& slot) {
  // What was written reaches the host's disk before the card leaves (switch-off).
  if (slot.hostFd >= 0) fsync(slot.hostFd);
  if (slot.hostFd >= 0) close(slot.hostFd);
  slot.hostFd = -1;
  delete slot.card;
  slot.card = nullptr;
  // Counts up even for an empty slot and is not reset, so a number handed out before stays stale.
  ++slot.generation;
}

// Inserts the card held by an image file; a missing or unusable image leaves the slot
// empty.
// What is wrong with an image the card-image device would not mount.
const char* MountProblem(int rc) {
  switch (rc) {
    case kCardMountShortRead: return "it is shorter than a superblock";
    case kCardMountNotPs2: return "its card type is not a PS2 memory card";
    case kCardMountBadSize:
      return "its size fits no card layout (8 MiB cards are 8,388,608 bytes, or 8,650,752 with spare areas)";
    default: return "it cannot be mounted";
  }
}

void Insert(McSlot& slot, const std::string& path) {
  Eject(slot);
  bool writable = true;
  int fd = open(path.c_str(), O_RDWR | O_CLOEXEC);
  if (fd < 0 && errno == EACCES) {
    writable = false;
    fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  }
  if (fd < 0) return;
  // The card stays locked while it is inserted: a command-line tool changing the same
  // image would hand out the clusters this model is using.
  if (TakeImageLock(fd, writable ? ImageLockKind::kExclusive : ImageLockKind::kShared) == -IO_EBUSY) {
    std::fprintf(stderr, "kestrel: %s; the slot stays empty\n", ImageInUseMessage(path).c_str());
    close(fd);
    return;
  }
  // A card-tool change interrupted earlier is rolled back before the card is used.
  if (writable) RecoverCardJournal(fd, path);
  struct stat info;
  auto* card = new (std::nothrow) CardImage;
  if (card == nullptr || fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    delete card;
    close(fd);
    return;
  }
  slot.hostFd = fd;
  const CardImageIo io{&slot.hostFd, HostReadAt, HostWriteAt};
  const uint64_t size = static_cast<uint64_t>(info.st_size);
  const int rc = size > kCardMaxImageSize
                     ? kCardMountBadSize
                     : CardMountImage(card, io, static_cast<uint32_t>(size), false);
  if (rc < 0) {
    std::fprintf(stderr, "kestrel: %s is no memory-card image: %s; the slot stays empty\n",
                 path.c_str(), MountProblem(rc));
    delete card;
    close(fd);
    slot.hostFd = -1;
    return;
  }
  slot.card = card;
  slot.changed = true;
}

bool FileExists(const std::string& path) {
  struct stat info;
  return stat(path.c_str(), &info) == 0;
}

}  // namespace

int McCreateFormattedImage(const char* hostPath, unsigned bytes, const char* folder) {
  int fd = open(hostPath, O_RDWR | O_CREAT | O_TRUNC, 0666);
  if (fd < 0) return -IO_EIO;
  if (ftruncate(fd, static_cast<off_t>(bytes)) != 0) {
    close(fd);
    return -IO_EIO;
  }
  auto* card = new (std::nothrow) CardImage;
  int rc = card == nullptr ? -IO_ENOMEM
                           : CardMountImage(card, {&fd, HostReadAt, HostWriteAt}, bytes, false);
  if (rc == 0) rc = CardFormat(card);
  if (rc == 0 && folder != nullptr && folder[0] != '\0') rc = CardMkdir(card, folder);
  delete card;
  if (rc == 0 && fsync(fd) != 0) rc = -IO_EIO;
  close(fd);
  return rc < 0 ? rc : 0;
}

// The folder of the boot path when it lies on this card ("BOOT" for mc0:/BOOT/BOOT.ELF):
// a new console was started from there, so its card holds it, and the configuration file
// can be saved beside the program as on a console.
std::string BootFolderOnCard(const std::string& bootPath, int port) {
  const std::string device = "mc" + std::to_string(port) + ":";
  // Searching backwards from position 0 matches a prefix only. For port 0, "mc0:/BOOT/BOOT.ELF"
  // leaves "BOOT/BOOT.ELF" and gives "BOOT"; a program in the card's root has no slash left and
  // gives no folder.
  if (bootPath.rfind(device, 0) != 0) return {};
  std::string rest = bootPath.substr(device.size());
  while (!rest.empty() && rest[0] == '/') rest.erase(0, 1);
  const size_t slash = rest.rfind('/');
  return slash == std::string::npos ? std::string() : rest.substr(0, slash);
}

void McServicePowerOn(const ConsoleSettings& settings, bool createMissing, std::vector<std::string>* made) {
  IopLockGuard lock;
  for (int port = 0; port < 2; ++port) {
    const std::string name = "mc" + std::to_string(port) + ".ps2";
    const std::string path = ConsoleFolderPath(name);
    if (createMissing && !FileExists(path)) {
      // Made beside and renamed into place, so that a start stopped half-way leaves no
      // half-formatted card behind.
      const std::string partial = path + ".new";
      const std::string bootFolder = BootFolderOnCard(settings.bootPath, port);
      if (McCreateFormattedImage(partial.c_str(), kNewCardBytes, bootFolder.c_str()) < 0 ||
          std::rename(partial.c_str(), path.c_str()) != 0) {
        std::remove(partial.c_str());
        std::fprintf(stderr, "kestrel: cannot create the memory-card image %s\n", path.c_str());
      } else if (made != nullptr) {
        made->push_back(name);
      }
    }
    Insert(slots[port], path);
  }
}

void McServicePowerOff() {
  IopLockGuard lock;
  for (McSlot& slot : slots) Eject(slot);
}

CardImage* McSlotCard(int port) {
  if (port < 0 || port > 1) return nullptr;
  return slots[port].card;
}

bool McSlotTakeChangedFlag(int port) {
  if (port < 0 || port > 1) return false;
  const bool changed = slots[port].changed;
  slots[port].changed = false;
  return changed;
}

unsigned McSlotGeneration(int port) { return port < 0 || port > 1 ? 0 : slots[port].generation; }

int McFormatSlot(int port) {
  CardImage* card = McSlotCard(port);
  if (card == nullptr) return -IO_ENXIO;
  // Raised before formatting, so old descriptors are refused even when the format fails part way.
  ++slots[port].generation;
  return CardFormat(card);
}

int McDeleteCardEntry(CardImage* card, const char* name, bool folderOnly) {
  iox_stat_t stat;
  int rc = CardGetStat(card, name, &stat);
  if (rc < 0) return rc;
  if (!(stat.mode & kCardModeFolder)) return folderOnly ? -IO_ENOTDIR : CardRemove(card, name);
  CardDir dir;
  rc = CardOpenDir(card, name, &dir);
  // CardFolderEmpty answers in three ways: negative for an error, 0 for a folder with entries,
  // positive for an empty one. Only the last reaches CardRmdir.
  if (rc == 0) rc = CardFolderEmpty(card, dir.folder);
  if (rc < 0) return rc;
  return rc == 0 ? -IO_ENOTEMPTY : CardRmdir(card, name);
}

int Sio2manStart(int, char**) { return MODULE_RESIDENT_END; }
int McservStart(int, char**) { return MODULE_RESIDENT_END; }
