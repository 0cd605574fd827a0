// A freshly made volume in memory, mounted, with helpers to put and get whole files.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "iop/pfs/pfs_check.h"
#include "iop/pfs/pfs_mkfs.h"
#include "iop/pfs/pfs_ops.h"
#include "tests/support/pfs_memory_device.h"

inline const uint8_t kPfsTestStamp[8] = {0x00, 0x07, 0x06, 0x14, 0x03, 0x03, 0xe8, 0x07};

struct PfsVolumeFixture {
  PfsMemoryDisk disk;
  std::unique_ptr<PfsVolume> volume;

  explicit PfsVolumeFixture(std::initializer_list<uint32_t> parts) : disk(parts) {
    EXPECT_EQ(PfsMakeFileSystem(disk.Device(), 8192, kPfsTestStamp), 0);
    EXPECT_EQ(Remount(), 0);
  }
  int Remount(bool readOnly = false) {
    if (volume) PfsSync(*volume);
    volume = std::make_unique<PfsVolume>();
    return PfsMount(disk.Device(), readOnly, volume.get());
  }
  int Put(const std::string& path, const std::string& bytes) {
    PfsNode node;
    int rc = PfsOpenFile(*volume, path, FIO_O_WRONLY | FIO_O_CREAT | FIO_O_TRUNC, 0666, &node);
    if (rc != 0) return rc;
    rc = PfsWriteFile(*volume, node, 0, bytes.data(), static_cast<uint32_t>(bytes.size()));
    const int closed = PfsCloseWritten(*volume, node);
    return rc < 0 ? rc : closed;
  }
  std::string Get(const std::string& path) {
    PfsNode node;
    const int rc = PfsOpenFile(*volume, path, FIO_O_RDONLY, 0, &node);
    if (rc != 0) return "<" + std::to_string(rc) + ">";
    std::string bytes(node.size, '\0');
    const int got = PfsReadFile(*volume, node, 0, bytes.data(), static_cast<uint32_t>(bytes.size()));
    return got < 0 ? "<" + std::to_string(got) + ">" : bytes.substr(0, got);
  }
  std::vector<std::string> List(const std::string& path) {
    std::vector<std::string> names;
    PfsNode dir;
    if (PfsResolve(*volume, path, &dir) != 0) return {"<missing>"};
    uint64_t position = 0;
    PfsDirEntry entry;
    while (PfsDirNext(*volume, dir, &position, &entry) > 0) names.push_back(entry.name);
    return names;
  }
  std::vector<std::string> Check() {
    std::vector<std::string> problems;
    const int rc = PfsCheckVolume(*volume, &problems);
    if (rc != 0) problems.push_back("check failed " + std::to_string(rc));
    return problems;
  }
  PfsNode Node(const std::string& path) {
    PfsNode node;
    EXPECT_EQ(PfsResolve(*volume, path, &node), 0) << path;
    return node;
  }
};

// Bytes that differ from zone to zone, so a misplaced zone shows.
inline std::string PfsPattern(size_t size, uint32_t seed = 1) {
  std::string bytes(size, '\0');
  uint32_t state = seed;
  for (size_t i = 0; i < size; ++i) {
    state = state * 1103515245u + 12345u;
    bytes[i] = static_cast<char>(state >> 16);
  }
  return bytes;
}

// Fills the volume with files of `holeSize` zones each (inode and data) in the folder
// /f and removes every second one, so that only holes of that size are left.
inline void PfsFragment(PfsVolumeFixture& v, uint32_t holeSize) {
  ASSERT_EQ(PfsMakeDir(*v.volume, "/f", 0777), 0);
  const std::string bytes(holeSize > 1 ? (holeSize - 1) * PfsZoneSize(*v.volume) : 0, 'f');
  int count = 0;
  while (PfsFreeZones(*v.volume) >= holeSize) {
    const int rc = v.Put("/f/" + std::to_string(count), bytes);
    if (rc == -IO_ENOSPC) break;  // the folder itself needed a zone
    ASSERT_EQ(rc, 0);
    ++count;
  }
  for (int i = 0; i < count; i += 2) ASSERT_EQ(PfsRemoveFile(*v.volume, "/f/" + std::to_string(i)), 0);
}
