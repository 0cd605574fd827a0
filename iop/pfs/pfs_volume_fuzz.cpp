// Mounts an arbitrary volume: the input patches the metadata of a small volume held in
// memory (superblock, journal, bitmap, the root, folders, inodes with continuations),
// optionally with descriptor checksums made right so that damaged fields get past
// them; then the volume is mounted, walked, read, checked and changed. Nothing may
// crash, hang or touch a sector outside the partition set.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "iop/apadisk/apa_header.h"
#include "iop/pfs/pfs_check.h"
#include "iop/pfs/pfs_dir.h"
#include "iop/pfs/pfs_mkfs.h"
#include "iop/pfs/pfs_ops.h"
#include "tests/support/pfs_memory_device.h"

namespace {

const uint8_t kStamp[8] = {0, 1, 2, 3, 4, 5, 0xe8, 0x07};

std::string Bytes(size_t size, char fill) { return std::string(size, fill); }

void Put(PfsVolume& volume, const std::string& path, const std::string& bytes) {
  PfsNode node;
  if (PfsOpenFile(volume, path, FIO_O_WRONLY | FIO_O_CREAT | FIO_O_TRUNC, 0666, &node) != 0) return;
  PfsWriteFile(volume, node, 0, bytes.data(), static_cast<uint32_t>(bytes.size()));
  PfsCloseWritten(volume, node);
}

// A 16 MB main partition with a 8 MB sub: folders, small files, and a file of many
// one-zone extents (two continuations).
const PfsMemoryDisk& BaseDisk() {
  static const PfsMemoryDisk disk = [] {
    PfsMemoryDisk made{0x8000, 0x4000};
    PfsMakeFileSystem(made.Device(), 8192, kStamp);
    PfsVolume volume;
    PfsMount(made.Device(), false, &volume);
    PfsMakeDir(volume, "/a", 0777);
    PfsMakeDir(volume, "/a/b", 0777);
    PfsMakeDir(volume, "/c", 0777);
    for (int i = 0; i < 300; ++i) Put(volume, "/c/" + std::to_string(i), "");
    for (int i = 0; i < 300; i += 2) PfsRemoveFile(volume, "/c/" + std::to_string(i));
    Put(volume, "/a/b/big", Bytes(140 * 8192, 'b'));
    Put(volume, "/a/small", "small");
    PfsSync(volume);
    made.written.clear();
    return made;
  }();
  return disk;
}

void Walk(PfsVolume& volume, const PfsNode& dir, int depth) {
  if (depth > 8) return;
  uint64_t position = 0;
  PfsDirEntry entry;
  std::vector<uint8_t> buffer(64 * 1024);
  for (int count = 0; count < 1000 && PfsDirNext(volume, dir, &position, &entry) > 0; ++count) {
    if (entry.name == "." || entry.name == "..") continue;
    PfsNode node;
    if (PfsLoadNode(volume, entry.zone, entry.sub, &node) != 0) continue;
    if (PfsIsDir(node)) {
      Walk(volume, node, depth + 1);
    } else {
      for (uint64_t at = 0; at < node.size && at < (4u << 20); at += buffer.size())
        if (PfsReadFile(volume, node, at, buffer.data(), static_cast<uint32_t>(buffer.size())) <= 0) break;
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  PfsMemoryDisk disk = BaseDisk();
  // Records: part (1 byte), sector within the first 0x3000 of the part (2 bytes),
  // offset (2 bytes), flags (1 byte: bit 0 reseal the 1 KiB block as a descriptor),
  // length (1 byte), then that many bytes.
  size_t at = 0;
  while (at + 7 <= size) {
    const uint32_t part = data[at] % 2;
    const uint32_t sector = (part == 0 ? 0x2000u : 0u) + (data[at + 1] | (data[at + 2] << 8)) % 0x3000u;
    const uint32_t offset = (data[at + 3] | (data[at + 4] << 8)) % 512u;
    const bool reseal = data[at + 5] & 1;
    const size_t length = data[at + 6];
    at += 7;
    if (sector >= disk.sizes[part]) break;
    uint8_t* bytes = disk.Writable(part, sector);
    for (size_t i = 0; i < length && at < size && offset + i < 512; ++i) bytes[offset + i] = data[at++];
    if (reseal) {
      const uint32_t first = sector & ~1u;
      uint8_t block[1024];
      for (uint32_t s = 0; s < 2; ++s) std::memcpy(block + 512 * s, disk.Sector(part, first + s).data(), 512);
      ApaPut32(disk.Writable(part, first), ApaChecksum(block));
    }
  }

  PfsVolume volume;
  if (PfsMount(disk.Device(), false, &volume) != 0) return 0;
  PfsNode root;
  if (PfsLoadNode(volume, volume.super.root.zone, volume.super.root.sub, &root) == 0) Walk(volume, root, 0);
  std::vector<std::string> problems;
  PfsCheckVolume(volume, &problems);
  Put(volume, "/new", Bytes(20000, 'n'));
  Put(volume, "/a/small", Bytes(30000, 's'));
  PfsMakeDir(volume, "/a/b/deeper", 0777);
  PfsRename(volume, "/a/small", "/c/moved");
  PfsRename(volume, "/a", "/c/a");
  PfsRemoveFile(volume, "/c/1");
  PfsRemoveFile(volume, "/c/a/b/big");
  PfsRemoveDir(volume, "/c/a/b");
  PfsSync(volume);
  return 0;
}
