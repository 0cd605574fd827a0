/*
 * Reads card type and free space, and writes attributes and times onto copied entries. The device
 * in the path decides the way: memory cards go through libmc, card images and other devices
 * through fileXio. ApplyCopyStatus is for ordinary copies and adapts the record to the source,
 * while RestoreCardRecord writes a saved record as it is.
 */
#include "main/browser/fileops/copy_status.h"

#include <cstring>

#include "main/browser/fileops/op_paths.h"
#include "main/browser/saves/psu_format.h"
#include "main/config/settings.h"
#include "main/platform/filexio.h"
#include "main/platform/libmc.h"

namespace {

// The card-image device's request for its free bytes.
constexpr int kCardImageFreeBytesRequest = 0x564D4302;
constexpr int kCardClusterBytes = 1024;

int SetCardInfo(const char* path, const EntryStat& record, unsigned flags) {
  char inner[kPathSize];
  PathAfterDevice(path, inner);
  return CardRequestResult(mcSetFileInfo(CardPortOf(path), 0, inner, &record, flags));
}

int ChangeTimes(const char* path, const EntryStat& stat, unsigned mask) {
  // The record has no access time, so the modified time serves for both.
  iox_stat_t status{};
  PutDateTime8(status.ctime, stat._Create);
  PutDateTime8(status.atime, stat._Modify);
  PutDateTime8(status.mtime, stat._Modify);
  status.mode = stat.AttrFile;
  status.attr = stat.Reserve2;
  return fileXioChStat(path, &status, mask);
}

}  // namespace

int CardTypeOf(const char* path) {
  int type = sceMcTypeNoCard;
  int freeClusters = 0;
  int format = 0;
  const int result = CardRequestResult(mcGetInfo(CardPortOf(path), 0, &type, &freeClusters, &format));
  // A changed or unformatted card still reports its type; only lower results count as no card.
  return result < sceMcResNoFormat ? sceMcTypeNoCard : type;
}

long long CardFreeBytes(const char* path) {
  if (DeviceOfPath(path) == OpDevice::CardImage) {
    char device[6] = {};
    std::memcpy(device, path, 5);  // "vmc0:" or "vmc1:"
    const int bytes = fileXioDevctl(device, kCardImageFreeBytesRequest, nullptr, 0, nullptr, 0);
    return bytes < 0 ? -1 : bytes;
  }
  if (DeviceOfPath(path) != OpDevice::MemoryCard) return -1;
  int type = 0;
  int freeClusters = 0;
  int format = 0;
  const int result = CardRequestResult(mcGetInfo(CardPortOf(path), 0, &type, &freeClusters, &format));
  // A card changed since the last call is still a good answer. An unformatted one gives -1, which
  // means unknown.
  if (result != sceMcResSucceed && result != sceMcResChangedCard) return -1;
  // 100 free clusters give 102400 bytes.
  return static_cast<long long>(freeClusters) * kCardClusterBytes;
}

void ApplyCopyStatus(const char* destination, const char* source, const EntryStat& stat, bool folder) {
  const bool fromHost = DeviceOfPath(source) == OpDevice::Host;
  switch (DeviceOfPath(destination)) {
    case OpDevice::Mass:
    case OpDevice::Host:
      return;
    case OpDevice::MemoryCard: {
      // Files get a record only on a PS2 card, while folders skip this test.
      if (!folder && CardTypeOf(destination) != sceMcTypePS2) return;
      EntryStat record = stat;
      // Attributes from another kind of device do not fit a card, so general ones replace them.
      if (DeviceOfPath(source) != OpDevice::MemoryCard) record.AttrFile = folder ? kSynthFolderAttr : kSynthFileAttr;
      // From the host only the attributes are set, and the card's own times stay.
      SetCardInfo(destination, record, fromHost ? MC_SFI_ATTR : MC_SFI_ALL);
      return;
    }
    // From the host the mask is 0, so no field is selected for change.
    default:
      // Card images, and partitions too: a copy keeps the source's time stamps.
      ChangeTimes(destination, stat, fromHost ? 0 : FIO_CST_CT | FIO_CST_AT | FIO_CST_MT);
      return;
  }
}

// Devices without card records give -1, which the copy code ignores.
int RestoreCardRecord(const char* path, const EntryStat& record) {
  if (DeviceOfPath(path) == OpDevice::MemoryCard) return SetCardInfo(path, record, MC_SFI_ALL);
  if (DeviceOfPath(path) == OpDevice::CardImage)
    return ChangeTimes(path, record, FIO_CST_MODE | FIO_CST_ATTR | FIO_CST_CT | FIO_CST_MT);
  return -1;
}
