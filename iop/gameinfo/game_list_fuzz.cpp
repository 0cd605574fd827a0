// Builds the game list from an arbitrary header chain: the input places records at
// sectors of a sparse 8 GiB image, each the first 80 bytes of a header (links, name,
// extent, type, flags, sub-partition count) and its first two sub-partition entries, or
// the same bytes as a game header, optionally with a title field that never ends; the
// APA magic, a right checksum and a game partition's type can be made, so that damaged
// links, extents, sub-partition counts and texts get past the header check. Nothing may
// crash or hang.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "console/devices/ata_disk.h"
#include "iop/gameinfo/game_list.h"
#include "iop/platform/atad.h"
#include "tests/support/fuzz_scratch_file.h"

namespace {

constexpr uint64_t kImageBytes = 8ull << 30;

const std::string& ImagePath() {
  static const std::string path = FuzzScratchFile("gameinfo-fuzz");
  return path;
}

uint32_t Get32(const uint8_t* p) {
  return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24);
}
void Put32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}

// Small numbers address the first sectors, larger ones partition starts and the game
// headers behind them.
uint32_t SectorFrom(const uint8_t* p) {
  const uint32_t value = Get32(p);
  const uint32_t base = (value >> 8) % 64 * 0x40000;
  return (value & 0x80) != 0 ? base + 0x808 : base + (value & 0x7F) * 2;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const bool fixHeaders = (data[0] & 1) != 0;
  ++data;
  --size;
  if (AtaCreateImage(ImagePath(), kImageBytes) != 0 || AtaAttachImage(0, ImagePath()) != 0) abort();
  AtaSetHostSync(false);
  constexpr size_t kHeaderPart = 80, kSubPart = 16;
  constexpr size_t kRecord = 4 + kHeaderPart + kSubPart;
  for (size_t at = 0; at + kRecord <= size; at += kRecord) {
    uint8_t bytes[1024] = {};
    std::memcpy(bytes, data + at + 4, kHeaderPart);
    std::memcpy(bytes + 0x200, data + at + 4 + kHeaderPart, kSubPart);
    const uint32_t sector = SectorFrom(data + at);
    if ((data[at] & 0x40) != 0) std::memset(bytes + 0x008, 'A', 128);  // a title without its end
    // A main game partition's type and flags, which the fuzzer seldom hits by itself
    // behind the checksum.
    if ((data[at + 3] & 1) != 0 && (data[at] & 0x80) == 0) {
      Put32(bytes + 0x48, kGamePartitionType);  // the type, and flags 0
    }
    if (fixHeaders && (bytes[0x4F] & 1) == 0) {
      Put32(bytes + 4, 0x00415041);
      uint32_t sum = 0;
      for (int offset = 4; offset < 1024; offset += 4) sum += Get32(bytes + offset);
      Put32(bytes, sum);
    }
    sceAtaDmaTransfer(0, bytes, sector, 2, ATA_DIR_WRITE);
  }
  GameDisk disk;
  if (OpenGameDisk("hdd0:", &disk) == 0) {
    GameList list;
    BuildGameList(disk, &list);
    for (int i = 0; i < list.count; ++i)
      if (std::strlen(list.records[i].title) > 64 || std::strlen(list.records[i].startup) > 12) abort();
    FreeGameList(&list);
  }
  AtaDetach(0);
  return 0;
}
