/*
 * Runs the partition file system against a disk image made for each test, mostly through the
 * iomanX calls a console program would use. The fixture formats the disk, starts the driver and
 * makes one 128 MB partition, "+DATA"; each test then mounts what it needs. Results are checked
 * from two sides: through the mounted unit, and by looking straight at the host folders beside the
 * image. The tests cover space accounting, read-only mounts, time stamps, and what becomes of the
 * files when partitions are renamed, removed, made again or formatted.
 */
#include "console/pfs_standin.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <cstring>

#include "tests/support/hdd_image.h"

namespace {

struct PfsStandin : HddImageTest {
  void SetUp() override {
    HddImageTest::SetUp();
    FormatAndStart(kDisk40G);
    char name[] = "pfs_driver";
    char m[] = "-m", four[] = "4", o[] = "-o", ten[] = "10";
    char* argv[] = {name, m, four, o, ten, nullptr};
    // The count of 5 leaves out the closing null. "-m 4" is needed because the default of one
    // mount would refuse "pfs1:".
    ASSERT_EQ(PfsDriverEntry(5, argv), 0);
    MakePartition("hdd0:+DATA,128M");
  }
  void TearDown() override {
    // Clears whatever a test left mounted; the results are ignored because the units may already
    // be free.
    for (const char* unit : {"pfs0:", "pfs1:"}) iomanX_umount(unit);
    DelDrv("pfs");
    HddImageTest::TearDown();
  }
  static void MakePartition(const char* path) {
    const int fd = iomanX_open(path, FIO_O_RDWR | FIO_O_CREAT);
    ASSERT_GT(fd, 0);
    iomanX_close(fd);
  }
  // Returns the number of bytes written, or the negative error of the open, so a test can compare
  // either with one check.
  static int WriteFile(const char* path, const std::string& bytes) {
    const int fd = iomanX_open(path, FIO_O_WRONLY | FIO_O_CREAT | FIO_O_TRUNC);
    if (fd < 0) return fd;
    const int put = iomanX_write(fd, bytes.data(), static_cast<int>(bytes.size()));
    iomanX_close(fd);
    return put;
  }
  // A failed open comes back as text, such as "<-2>" for a missing file, so it can be compared
  // like contents. At most 256 bytes are read.
  static std::string ReadFile(const char* path) {
    const int fd = iomanX_open(path, FIO_O_RDONLY);
    if (fd < 0) return "<" + std::to_string(fd) + ">";
    char buffer[256];
    const int got = iomanX_read(fd, buffer, sizeof buffer);
    iomanX_close(fd);
    return std::string(buffer, got > 0 ? got : 0);
  }
  static int FreeZones(const char* unit) { return iomanX_devctl(unit, kPfsDevctlFreeZones, nullptr, 0, nullptr, 0); }
  // Looks at the host directly, past the driver, so it also works while nothing is mounted.
  bool Exists(const std::string& relative) {
    struct stat info;
    return stat((image + ".pfs/" + relative).c_str(), &info) == 0;
  }
};

TEST_F(PfsStandin, FilesAndFoldersLiveBesideTheImage) {
  ASSERT_EQ(iomanX_mount("pfs0:", "hdd0:+DATA", 0, nullptr, 0), 0);
  EXPECT_TRUE(Exists("+DATA"));
  const int freeAtStart = FreeZones("pfs0:");
  // 0x40000 sectors less the 4 MB before the file system, in 8 KB zones.
  EXPECT_EQ(freeAtStart, (0x40000 - 8192) * 512 / 8192);
  EXPECT_EQ(iomanX_devctl("pfs0:", kPfsDevctlZoneSize, nullptr, 0, nullptr, 0), 8192);

  ASSERT_EQ(iomanX_mkdir("pfs0:/APPS"), 0);
  ASSERT_EQ(WriteFile("pfs0:/APPS/X.ELF", std::string(20000, 'x')), 20000);
  EXPECT_TRUE(Exists("+DATA/APPS/X.ELF"));
  EXPECT_EQ(FreeZones("pfs0:"), freeAtStart - 1 - 4);  // a folder, and a file of 3 zones + 1

  iox_stat_t stat;
  ASSERT_EQ(iomanX_getstat("pfs0:/APPS", &stat), 0);
  EXPECT_EQ(stat.mode & FIO_S_IFMT, FIO_S_IFDIR);
  ASSERT_EQ(iomanX_getstat("pfs0:/APPS/X.ELF", &stat), 0);
  EXPECT_EQ(stat.mode & FIO_S_IFMT, FIO_S_IFREG);
  EXPECT_EQ(stat.size, 20000u);
  EXPECT_GE(stat.mtime[6] | (stat.mtime[7] << 8), 2024);
  // Modification and creation times are told apart.
  const struct timespec times[2] = {{978307200, 0}, {978307200, 0}};  // 2001-01-01
  // Sets the time on the host file behind the driver's back; the creation time must not follow it.
  ASSERT_EQ(utimensat(AT_FDCWD, (image + ".pfs/+DATA/APPS/X.ELF").c_str(), times, 0), 0);
  ASSERT_EQ(iomanX_getstat("pfs0:/APPS/X.ELF", &stat), 0);
  EXPECT_EQ(stat.mtime[6] | (stat.mtime[7] << 8), 2001);
  EXPECT_GE(stat.ctime[6] | (stat.ctime[7] << 8), 2024);

  // A rename onto itself changes nothing, not even the free zones.
  const int freeBeforeRename = FreeZones("pfs0:");
  ASSERT_EQ(iomanX_rename("pfs0:/APPS/X.ELF", "pfs0:/APPS/X.ELF"), 0);
  EXPECT_EQ(FreeZones("pfs0:"), freeBeforeRename);
  ASSERT_EQ(iomanX_rename("pfs0:/APPS/X.ELF", "pfs0:/APPS/Y.ELF"), 0);
  // 256 is the limit of ReadFile's buffer; the file itself still has 20000 bytes.
  EXPECT_EQ(ReadFile("pfs0:/APPS/Y.ELF").size(), 256u);
  const int fd = iomanX_dopen("pfs0:/APPS");
  ASSERT_GT(fd, 0);
  iox_dirent_t entry;
  std::vector<std::string> names;
  while (iomanX_dread(fd, &entry) > 0) names.push_back(entry.name);
  iomanX_dclose(fd);
  EXPECT_NE(std::find(names.begin(), names.end(), "Y.ELF"), names.end());
  ASSERT_EQ(iomanX_remove("pfs0:/APPS/Y.ELF"), 0);
  ASSERT_EQ(iomanX_rmdir("pfs0:/APPS"), 0);
  // Every zone taken since the mount has to be given back, so an error in any single step of the
  // accounting shows here.
  EXPECT_EQ(FreeZones("pfs0:"), freeAtStart);

  // Paths stay inside the partition.
  EXPECT_LT(WriteFile("pfs0:/../escape", "x"), 0);
  EXPECT_FALSE(Exists("escape"));
}

TEST_F(PfsStandin, CapacityFollowsThePartitionAndItsSubPartitions) {
  ASSERT_EQ(iomanX_mount("pfs0:", "hdd0:+DATA", 0, nullptr, 0), 0);
  const int before = FreeZones("pfs0:");
  // A write that would run past the partition's room is refused.
  const int fd = iomanX_open("pfs0:/big", FIO_O_WRONLY | FIO_O_CREAT);
  ASSERT_GT(fd, 0);
  // The seek alone takes no space. 130 MB lies beyond the 124 MB (15872 zones) the partition
  // offers, so the one-byte write would need 16641 more zones.
  ASSERT_EQ(iomanX_lseek(fd, 130 << 20, FIO_SEEK_SET), 130 << 20);
  EXPECT_EQ(iomanX_write(fd, "x", 1), -IO_ENOSPC);
  iomanX_close(fd);
  ASSERT_EQ(iomanX_remove("pfs0:/big"), 0);
  ASSERT_EQ(iomanX_umount("pfs0:"), 0);

  const int part = iomanX_open("hdd0:+DATA", FIO_O_RDWR);
  // The length 5 is "256M" with its terminator.
  ASSERT_EQ(iomanX_ioctl2(part, kApaIoctl2AddSub, (void*)"256M", 5, nullptr, 0), 0);
  iomanX_close(part);
  // The new size is only read at mount time, hence the unmount before and the mount here.
  ASSERT_EQ(iomanX_mount("pfs0:", "hdd0:+DATA", 0, nullptr, 0), 0);
  // All 0x80000 sectors of the sub-partition count, 32768 zones, because the reserved area is
  // taken off only once.
  EXPECT_EQ(FreeZones("pfs0:"), before + 0x80000 * 512 / 8192);
}

TEST_F(PfsStandin, ReadOnlyMountsRefuseWrites) {
  ASSERT_EQ(iomanX_mount("pfs0:", "hdd0:+DATA", 0, nullptr, 0), 0);
  ASSERT_EQ(WriteFile("pfs0:/a.txt", "hello"), 5);
  ASSERT_EQ(iomanX_umount("pfs0:"), 0);
  ASSERT_EQ(iomanX_mount("pfs1:", "hdd0:+DATA", kPfsMountReadOnly, nullptr, 0), 0);
  EXPECT_EQ(ReadFile("pfs1:/a.txt"), "hello");
  // The error comes from the open, which asks to create and truncate.
  EXPECT_EQ(WriteFile("pfs1:/a.txt", "bye"), -IO_EROFS);
  EXPECT_EQ(iomanX_mkdir("pfs1:/d"), -IO_EROFS);
  EXPECT_EQ(iomanX_remove("pfs1:/a.txt"), -IO_EROFS);
  EXPECT_EQ(iomanX_rename("pfs1:/a.txt", "pfs1:/b.txt"), -IO_EROFS);
  // The old text proves that the refused open did not truncate the file.
  EXPECT_EQ(ReadFile("pfs1:/a.txt"), "hello");
}

TEST_F(PfsStandin, FoldersFollowRenamesAndRemovals) {
  ASSERT_EQ(iomanX_mount("pfs0:", "hdd0:+DATA", 0, nullptr, 0), 0);
  ASSERT_EQ(WriteFile("pfs0:/keep", "kept"), 4);
  ASSERT_EQ(iomanX_umount("pfs0:"), 0);
  // The same partition cannot be mounted twice, nor a partition that is not there.
  ASSERT_EQ(iomanX_mount("pfs0:", "hdd0:+DATA", 0, nullptr, 0), 0);
  EXPECT_EQ(iomanX_mount("pfs1:", "hdd0:+DATA", 0, nullptr, 0), -IO_EBUSY);
  EXPECT_EQ(iomanX_mount("pfs1:", "hdd0:+NONE", 0, nullptr, 0), -IO_ENOENT);
  // This partition exists but holds no file system of the right kind, so the error differs from
  // the one for a missing partition.
  EXPECT_EQ(iomanX_mount("pfs1:", "hdd0:__mbr", 0, nullptr, 0), -IO_EINVAL);
  ASSERT_EQ(iomanX_umount("pfs0:"), 0);

  // Renamed while unmounted, so the listener alone has to move the folder and its record; "kept"
  // would be lost if the record stayed behind.
  ASSERT_EQ(iomanX_rename("hdd0:+DATA", "hdd0:+MORE"), 0);
  EXPECT_FALSE(Exists("+DATA"));
  ASSERT_EQ(iomanX_mount("pfs0:", "hdd0:+MORE", 0, nullptr, 0), 0);
  EXPECT_EQ(ReadFile("pfs0:/keep"), "kept");
  ASSERT_EQ(iomanX_umount("pfs0:"), 0);

  ASSERT_EQ(iomanX_remove("hdd0:+MORE"), 0);
  EXPECT_FALSE(Exists("+MORE"));
  EXPECT_FALSE(Exists("+MORE@"));
  MakePartition("hdd0:+MORE,128M");
  ASSERT_EQ(iomanX_mount("pfs0:", "hdd0:+MORE", 0, nullptr, 0), 0);
  // The new partition has the old name, yet must not show the old one's file.
  EXPECT_EQ(ReadFile("pfs0:/keep"), "<-2>");
}

TEST_F(PfsStandin, AStaleFolderOfAnEarlierPartitionIsNotReused) {
  ASSERT_EQ(iomanX_mount("pfs0:", "hdd0:+DATA", 0, nullptr, 0), 0);
  ASSERT_EQ(WriteFile("pfs0:/old", "old"), 3);
  ASSERT_EQ(iomanX_umount("pfs0:"), 0);
  // Removed behind the stand-in's back (no listener), then made again elsewhere.
  ApaSetPartitionListener(nullptr);
  MakePartition("hdd0:+PAD,128M");
  ASSERT_EQ(iomanX_remove("hdd0:+DATA"), 0);
  // With no listener the folder survives the removal, which sets up the case: only the identity in
  // the record can now show that it is stale.
  EXPECT_TRUE(Exists("+DATA"));
  MakePartition("hdd0:+DATA,256M");
  ASSERT_EQ(iomanX_mount("pfs0:", "hdd0:+DATA", 0, nullptr, 0), 0);
  EXPECT_EQ(ReadFile("pfs0:/old"), "<-2>");
  // Puts the listener back; SetUp also does so through PfsDriverEntry.
  PfsFollowPartitions();
}

TEST_F(PfsStandin, FormatEmptiesEveryPartition) {
  ASSERT_EQ(iomanX_mount("pfs0:", "hdd0:__common", 0, nullptr, 0), 0);
  ASSERT_EQ(WriteFile("pfs0:/x.cnf", "x"), 1);
  ASSERT_EQ(iomanX_umount("pfs0:"), 0);
  ASSERT_EQ(iomanX_format("hdd0:", nullptr, nullptr, 0), 0);
  EXPECT_FALSE(Exists("__common"));
  // The partition is there again after the format, so the mount succeeds, but on a new empty
  // folder.
  ASSERT_EQ(iomanX_mount("pfs0:", "hdd0:__common", 0, nullptr, 0), 0);
  EXPECT_EQ(ReadFile("pfs0:/x.cnf"), "<-2>");
}

}  // namespace

namespace {

TEST_F(PfsStandin, ChstatSetsTheTimesOfTheFile) {
  ASSERT_EQ(iomanX_mount("pfs0:", "hdd0:+DATA", 0, nullptr, 0), 0);
  ASSERT_EQ(WriteFile("pfs0:/A", "a"), 1);
  iox_stat_t stat{};
  // Byte 0 is not used; seconds, minutes, hours, day and month follow, then the year with its low
  // byte first.
  const uint8_t modified[8] = {0, 9, 5, 12, 1, 3, 0xD8, 0x07};  // 2008-03-01 12:05:09
  const uint8_t accessed[8] = {0, 0, 0, 0, 2, 3, 0xD8, 0x07};   // 2008-03-02 00:00:00
  std::memcpy(stat.mtime, modified, 8);
  std::memcpy(stat.atime, accessed, 8);
  ASSERT_EQ(iomanX_chstat("pfs0:/A", &stat, FIO_CST_AT | FIO_CST_MT), 0);
  iox_stat_t read{};
  ASSERT_EQ(iomanX_getstat("pfs0:/A", &read), 0);
  // Setting takes nine hours off and reading has to add them back, so equal bytes prove that the
  // two conversions agree.
  EXPECT_EQ(std::memcmp(read.mtime, modified, 8), 0);
  EXPECT_EQ(std::memcmp(read.atime, accessed, 8), 0);
  // Without the time bits nothing changes.
  std::memset(stat.mtime, 0, 8);
  ASSERT_EQ(iomanX_chstat("pfs0:/A", &stat, 0), 0);
  ASSERT_EQ(iomanX_getstat("pfs0:/A", &read), 0);
  EXPECT_EQ(std::memcmp(read.mtime, modified, 8), 0);
}

}  // namespace
