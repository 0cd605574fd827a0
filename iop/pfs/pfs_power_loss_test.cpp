// Power loss inside the partition file system: the disk stops at the n-th sector write
// of an operation (for every n it makes; every second failing transfer torn after its
// first sector), the drivers start again on the image, and the volume must mount, pass
// the check and hold the old or the new state, never a mixture.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <set>

#include "iop/pfs/pfs_check.h"
#include "iop/pfs/pfs_dir.h"
#include "iop/pfs/pfs_driver.h"
#include "iop/pfs/pfs_ops.h"
#include "iop/pfs/pfs_partition.h"
#include "tests/support/hdd_image.h"
#include "tests/support/pfs_volume_fixture.h"

namespace {

int Put(const char* path, const std::string& bytes) {
  const int fd = iomanX_open(path, FIO_O_WRONLY | FIO_O_CREAT | FIO_O_TRUNC);
  if (fd < 0) return fd;
  const int put = iomanX_write(fd, bytes.data(), static_cast<int>(bytes.size()));
  const int closed = iomanX_close(fd);
  return put < 0 ? put : closed;
}

struct PowerLossCase {
  const char* name;
  std::function<int()> operation;  // runs on pfs0: holding /d/old, /gone and /d/e
  std::function<int()> middle;     // a state between old and new that is fine too, or null
  bool mayBeUnformatted = false;   // a cut format may leave no volume
  const char* mayBeOpen = nullptr;  // a file a cut may leave open for writing, which the check reports
};

// Every object of the volume with its type, size and contents.
void Walk(PfsVolume& volume, const PfsNode& dir, const std::string& path, std::string* out) {
  std::vector<PfsDirEntry> entries;
  uint64_t position = 0;
  PfsDirEntry entry;
  while (PfsDirNext(volume, dir, &position, &entry) > 0)
    if (entry.name != "." && entry.name != "..") entries.push_back(entry);
  std::sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) { return a.name < b.name; });
  for (const PfsDirEntry& e : entries) {
    PfsNode node;
    if (PfsLoadNode(volume, e.zone, e.sub, &node) != 0) {
      *out += path + e.name + " <damaged>\n";
      continue;
    }
    if (PfsIsDir(node)) {
      *out += path + e.name + "/\n";
      Walk(volume, node, path + e.name + "/", out);
      continue;
    }
    std::string bytes(node.size, '\0');
    PfsReadFile(volume, node, 0, bytes.data(), static_cast<uint32_t>(bytes.size()));
    *out += path + e.name + " " + std::to_string(bytes == PfsPattern(node.size) ? node.size : -1) + "\n";
  }
}

struct PfsPowerLoss : HddImageTest {
  void SetUp() override {
    HddImageTest::SetUp();
    AtaSetHostSync(false);
  }
  void TearDown() override {
    iomanX_umount("pfs0:");
    DelDrv("pfs");
    AtaSetHostSync(true);
    HddImageTest::TearDown();
  }
  void StartPfs() {
    char name[] = "pfs_driver";
    char m[] = "-m", four[] = "4", o[] = "-o", ten[] = "10";
    char* argv[] = {name, m, four, o, ten, nullptr};
    ASSERT_EQ(PfsDriverEntry(5, argv), 0);
  }
  void Fresh() {
    DelDrv("pfs");
    DelDrv("hdd");
    AtaPowerOff();
    FormatAndStart(kDisk8G);
    StartPfs();
    ASSERT_EQ(Create("hdd0:+DATA,128M"), 0);
    ASSERT_EQ(iomanX_format("pfs:", "hdd0:+DATA", nullptr, 0), 0);
    ASSERT_EQ(iomanX_mount("pfs0:", "hdd0:+DATA", 0, nullptr, 0), 0);
    ASSERT_EQ(iomanX_mkdir("pfs0:/d"), 0);
    ASSERT_EQ(iomanX_mkdir("pfs0:/e"), 0);
    ASSERT_EQ(Put("pfs0:/d/old", PfsPattern(20000)), 0);
    ASSERT_EQ(Put("pfs0:/gone", PfsPattern(9000)), 0);
  }
  // The volume as the next mount sees it, after its check; "unformatted" when it does
  // not mount as a file system at all.
  std::string State(std::vector<std::string>* problems) {
    iomanX_umount("pfs0:");
    PfsPartition partition;
    EXPECT_EQ(PfsOpenPartition("hdd0:+DATA", true, &partition), 0);
    PfsVolume volume;
    std::string state;
    if (PfsMount(partition.device, false, &volume) != 0) {
      state = "unformatted";
    } else {
      PfsCheckVolume(volume, problems);
      PfsNode root;
      if (PfsLoadNode(volume, volume.super.root.zone, volume.super.root.sub, &root) == 0) Walk(volume, root, "/", &state);
    }
    PfsClosePartition(&partition);
    return state;
  }

  void Run(const PowerLossCase& c) {
    std::vector<std::string> problems;
    Fresh();
    const std::string before = State(&problems);
    std::set<std::string> allowed{before};
    if (c.mayBeUnformatted) allowed.insert("unformatted");
    if (c.middle) {
      Fresh();
      ASSERT_EQ(c.middle(), 0);
      allowed.insert(State(&problems));
    }
    Fresh();
    const uint64_t start = AtaWriteCount(0);
    ASSERT_EQ(c.operation(), 0) << c.name;
    iomanX_umount("pfs0:");
    const uint64_t writes = AtaWriteCount(0) - start;
    const std::string after = State(&problems);
    ASSERT_NE(before, after) << c.name;
    allowed.insert(after);
    ASSERT_EQ(problems, std::vector<std::string>{}) << c.name;
    for (uint64_t n = 1; n <= writes; ++n) {
      Fresh();
      AtaFailWrite(0, n, n % 2 == 0);
      c.operation();
      iomanX_umount("pfs0:");
      Restart();
      StartPfs();
      problems.clear();
      const std::string state = State(&problems);
      EXPECT_TRUE(allowed.count(state)) << c.name << ": power lost at write " << n << ":\n" << state;
      std::vector<std::string> expected;
      if (c.mayBeOpen != nullptr && state != after && state != before)
        expected.push_back(std::string(c.mayBeOpen) + ": not closed: its size may be wrong");
      EXPECT_EQ(problems, expected) << c.name << ": power lost at write " << n;
    }
  }
};

TEST_F(PfsPowerLoss, NameSpaceChangesAreAllOrNothing) {
  const PowerLossCase cases[] = {
      {"put", [] { return Put("pfs0:/new", PfsPattern(30000)); }, [] { return Put("pfs0:/new", ""); }, false, "/new"},
      {"mkdir", [] { return iomanX_mkdir("pfs0:/d/sub"); }, nullptr},
      {"rename across folders", [] { return iomanX_rename("pfs0:/d/old", "pfs0:/e/new"); }, nullptr},
      {"remove", [] { return iomanX_remove("pfs0:/gone"); }, nullptr},
      {"rmdir", [] { return iomanX_rmdir("pfs0:/e"); }, nullptr},
  };
  for (const PowerLossCase& c : cases) Run(c);
}

// A format cut short leaves the old volume or no volume, never one that mounts with
// parts of both.
TEST_F(PfsPowerLoss, AFormatCutShortDoesNotMountAsAMixture) {
  Run({"mkfs",
       [] {
         iomanX_umount("pfs0:");
         return iomanX_format("pfs:", "hdd0:+DATA", nullptr, 0);
       },
       nullptr, true});
}

}  // namespace
