// Mounts an arbitrary card image and walks it: listing every folder, reading every file,
// checking, then making, writing and deleting entries. Inputs are either a whole image
// or byte patches over a small formatted card, so that deep structures get reached.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "iop/cardimg/card_file.h"
#include "iop/cardimg/card_ops.h"
#include "iop/cardimg/check.h"
#include "iop/cardimg/fat.h"
#include "iop/cardimg/format.h"
#include "iop/cardimg/memory_image_test.h"

namespace {

// At 1024 pages the larger layout, with spare areas, is 540672 bytes, so a 24-bit patch offset can
// reach every byte of either base.
constexpr uint32_t kBasePages = 1024;  // a 512 KiB card

std::vector<uint8_t> MakeBase(bool spare) {
  MemoryImage image{std::vector<uint8_t>(kBasePages * (spare ? 528 : 512), 0)};
  auto card = std::make_unique<CardImage>();
  CardMountImage(card.get(), MemoryIo(&image), static_cast<uint32_t>(image.bytes.size()), true);
  CardFormat(card.get());
  CardMkdir(card.get(), "/SAVES");
  CardFile file;
  // 3000 bytes take three 1024-byte clusters, which gives the file a FAT chain to follow and to
  // damage.
  const std::string data(3000, 'd');
  if (CardOpenFile(card.get(), "/SAVES/data", FIO_O_WRONLY | FIO_O_CREAT, &file) == 0)
    CardWriteFile(card.get(), &file, reinterpret_cast<const uint8_t*>(data.data()), 3000);
  CardMkdir(card.get(), "/SAVES/sub");
  return image.bytes;
}

// Entry reads left for the whole walk, shared by all recursion levels, so folders that loop or
// claim huge counts cannot keep one input running.
int budget;

void Walk(CardImage* card, const std::string& folder, int depth) {
  CardDir dir;
  if (depth > 8 || CardOpenDir(card, folder.c_str(), &dir) < 0) return;
  CardDirEntry entry;
  while (--budget > 0 && CardReadDir(card, &dir, &entry) > 0) {
    // Following these would re-enter folders already being walked and spend the budget on them.
    if (!std::strcmp(entry.name, ".") || !std::strcmp(entry.name, "..")) continue;
    const std::string path = folder + "/" + entry.name;
    iox_stat_t stat;
    CardGetStat(card, path.c_str(), &stat);
    if (CardEntryIsFolder(entry)) {
      Walk(card, path, depth + 1);
      continue;
    }
    CardFile file;
    if (CardOpenFile(card, path.c_str(), FIO_O_RDONLY, &file) < 0) continue;
    uint8_t buffer[4096];
    // Stops after 32 KiB, since a patched entry can claim any length.
    for (int i = 0; i < 8 && CardReadFile(card, &file, buffer, sizeof buffer) > 0; ++i) {
    }
    // Offset 1500 is byte 476 of the second cluster, so this read starts inside a cluster and past
    // the first link.
    CardSeekFile(&file, 1500, FIO_SEEK_SET);
    CardReadFile(card, &file, buffer, 100);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Built once and copied for each patched input, so changes made by one input never reach the
  // next.
  static const std::vector<uint8_t> bases[2] = {MakeBase(false), MakeBase(true)};
  if (size < 1) return 0;
  MemoryImage image;
  // Bit 0 set takes the rest as a whole image; otherwise bit 1 picks the base, so 0 patches the
  // plain card and 2 the one with spare areas.
  if (data[0] & 1) {
    image.bytes.assign(data + 1, data + size);
  } else {
    image.bytes = bases[(data[0] >> 1) & 1];
    // Patches of four bytes: a 24-bit offset into the image, then the new byte.
    for (size_t i = 1; i + 4 <= size; i += 4) {
      // Bytes 00 02 00 FF set offset 512 to FF.
      const uint32_t offset = data[i] | (data[i + 1] << 8) | (data[i + 2] << 16);
      if (offset < image.bytes.size()) image.bytes[offset] = data[i + 3];
    }
  }
  const size_t imageSize = image.bytes.size();
  auto card = std::make_unique<CardImage>();
  if (CardMountImage(card.get(), MemoryIo(&image), static_cast<uint32_t>(imageSize), true) < 0 ||
      !card->formatted)
    return 0;
  budget = 2000;
  Walk(card.get(), "", 0);
  CardCheck(card.get(), [](void*, const char*) {}, nullptr);
  CardCountFreeClusters(card.get());
  // Changes, each of which must stay inside the image.
  CardMkdir(card.get(), "/NEW");
  CardFile file;
  const std::string bytes(2500, 'w');
  // On an unpatched base this grows the file from 3000 to 5500 bytes, so its chain must gain
  // clusters.
  if (CardOpenFile(card.get(), "/SAVES/data", FIO_O_WRONLY | FIO_O_APPEND, &file) == 0)
    CardWriteFile(card.get(), &file, reinterpret_cast<const uint8_t*>(bytes.data()), 2500);
  if (CardOpenFile(card.get(), "/NEW/f", FIO_O_WRONLY | FIO_O_CREAT, &file) == 0)
    CardWriteFile(card.get(), &file, reinterpret_cast<const uint8_t*>(bytes.data()), 2500);
  CardRename(card.get(), "/SAVES/sub", "moved");
  CardRemove(card.get(), "/SAVES/data");
  // Must directly follow the removal: anything allocated in between could take the freed clusters
  // and make recovery fail.
  CardRecover(card.get(), "/SAVES/data");
  CardRmdir(card.get(), "/SAVES");
  // Comes after the deletions, which leave unallocated links in the FAT for it to clear.
  CardCleanFat(card.get());
  if (image.bytes.size() != imageSize) __builtin_trap();
  return 0;
}
