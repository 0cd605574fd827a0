/*
 * Drives the partition file system from outside, through iomanX calls on a disk image, so results
 * are judged as a program on the console would see them. The fixture formats the disk, starts the
 * driver and makes one formatted partition, +DATA; the tests then mount it, or the system
 * partitions, on a unit and compare return codes, contents and free zones. Where the bytes on disk
 * matter, the unit is unmounted first and sectors are then read straight from the image. Expected
 * errors are negative IO_ codes, which ReadFile turns into text such as "<-2>".
 */
#include "iop/pfs/pfs_driver.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include <cstring>

#include "console/clock.h"
#include "tests/support/hdd_image.h"

namespace {

// Tests begin with +DATA formatted but not mounted, so each one picks its own unit and flags. At
// 128 MiB and 8192 bytes a zone the partition has 16384 zones, the figure behind the free-zone
// counts below.
struct PfsDriver : HddImageTest {
  void SetUp() override {
    HddImageTest::SetUp();
    FormatAndStart(kDisk40G);
    char name[] = "pfs_driver";
    char m[] = "-m", four[] = "4", o[] = "-o", ten[] = "10";
    char* argv[] = {name, m, four, o, ten, nullptr};
    // The count of 5 covers the name and the two option pairs; the closing null is not counted.
    ASSERT_EQ(PfsDriverEntry(5, argv), 0);
    MakePartition("hdd0:+DATA,128M");
    ASSERT_EQ(iomanX_format("pfs:", "hdd0:+DATA", nullptr, 0), 0);
  }
  // Tests may end, or fail, with units still mounted, so all four are unmounted without looking at
  // the result, and before the driver is removed. The clock goes back to the host's because one
  // test pins it, which would otherwise carry over into later tests.
  void TearDown() override {
    for (const char* unit : {"pfs0:", "pfs1:", "pfs2:", "pfs3:"}) iomanX_umount(unit);
    DelDrv("pfs");
    ConsoleFollowHostRtc();
    HddImageTest::TearDown();
  }
  // Size and name travel together in the path, as in "hdd0:+DATA,128M". A failed assertion here
  // leaves only this helper; the caller runs on.
  static void MakePartition(const char* path) {
    const int fd = iomanX_open(path, FIO_O_RDWR | FIO_O_CREAT);
    ASSERT_GT(fd, 0);
    iomanX_close(fd);
  }
  // Gives back the open's error if there is one, otherwise the write's result, so a caller can
  // compare one value with a byte count or an error code. An existing file is truncated first.
  static int WriteFile(const char* path, const std::string& bytes) {
    const int fd = iomanX_open(path, FIO_O_WRONLY | FIO_O_CREAT | FIO_O_TRUNC);
    if (fd < 0) return fd;
    const int put = iomanX_write(fd, bytes.data(), static_cast<int>(bytes.size()));
    iomanX_close(fd);
    return put;
  }
  // Reads at most 256 bytes, so a longer file comes back cut. A failed open gives the code in
  // angle brackets, while a failed read gives an empty string, the same as an empty file.
  static std::string ReadFile(const char* path) {
    const int fd = iomanX_open(path, FIO_O_RDONLY);
    if (fd < 0) return "<" + std::to_string(fd) + ">";
    char buffer[256];
    const int got = iomanX_read(fd, buffer, sizeof buffer);
    iomanX_close(fd);
    return std::string(buffer, got > 0 ? got : 0);
  }
  // Without a buffer the count of free zones comes back as the call's result.
  static int FreeZones(const char* unit) { return iomanX_devctl(unit, kPfsDevctlFreeZones, nullptr, 0, nullptr, 0); }
};

TEST_F(PfsDriver, FilesAndFoldersLiveInsideThePartition) {
  ASSERT_EQ(iomanX_mount("pfs0:", "hdd0:+DATA", 0, nullptr, 0), 0);
  // 16384 zones less the 532 in front of the first free one.
  EXPECT_EQ(FreeZones("pfs0:"), 15852);
  uint32_t zones[2] = {};
  EXPECT_EQ(iomanX_devctl("pfs0:", kPfsDevctlFreeZones, nullptr, 0, zones, sizeof zones), 15852);
  EXPECT_EQ(zones[1], 16384u);
  EXPECT_EQ(iomanX_devctl("pfs0:", kPfsDevctlZoneSize, nullptr, 0, nullptr, 0), 8192);

  ASSERT_EQ(iomanX_mkdir("pfs0:/APPS"), 0);
  ASSERT_EQ(WriteFile("pfs0:/APPS/X.ELF", std::string(20000, 'x')), 20000);
  EXPECT_EQ(FreeZones("pfs0:"), 15852 - 2 - 4);  // a folder (inode, entries), a file (inode, 3 zones)

  iox_stat_t stat;
  ASSERT_EQ(iomanX_getstat("pfs0:/APPS", &stat), 0);
  // The top digit is the kind of object, 1 for a folder and 2 for a file; the rest is the
  // permissions: 0x1FF is octal 0777 and 0x1B6 is octal 0666.
  EXPECT_EQ(stat.mode, 0x11FFu);
  ASSERT_EQ(iomanX_getstat("pfs0:/APPS/X.ELF", &stat), 0);
  EXPECT_EQ(stat.mode, 0x21B6u);
  EXPECT_EQ(stat.size, 20000u);
  // Bytes 6 and 7 hold the year, low byte first: 0xd1, 0x07 is 0x07d1, or 2001. The clock is not
  // pinned here, so only a lower bound can be checked.
  EXPECT_GE(stat.mtime[6] | (stat.mtime[7] << 8), 2024);
  // Stamps change through chstat, each on its own.
  iox_stat_t change{};
  const uint8_t newYear[8] = {0, 0, 0, 0, 1, 1, 0xd1, 0x07};  // 2001-01-01 00:00:00
  std::memcpy(change.mtime, newYear, 8);
  // Only the modification time is selected. The other stamps in the structure are zero, so the
  // creation year still being 2024 or later shows they were not copied.
  ASSERT_EQ(iomanX_chstat("pfs0:/APPS/X.ELF", &change, FIO_CST_MT), 0);
  ASSERT_EQ(iomanX_getstat("pfs0:/APPS/X.ELF", &stat), 0);
  EXPECT_EQ(stat.mtime[6] | (stat.mtime[7] << 8), 2001);
  EXPECT_GE(stat.ctime[6] | (stat.ctime[7] << 8), 2024);

  // A rename onto itself changes nothing, not even the free zones.
  const int freeBeforeRename = FreeZones("pfs0:");
  ASSERT_EQ(iomanX_rename("pfs0:/APPS/X.ELF", "pfs0:/APPS/X.ELF"), 0);
  EXPECT_EQ(FreeZones("pfs0:"), freeBeforeRename);
  ASSERT_EQ(iomanX_rename("pfs0:/APPS/X.ELF", "pfs0:/APPS/Y.ELF"), 0);
  // The file has 20000 bytes, but ReadFile stops at 256.
  EXPECT_EQ(ReadFile("pfs0:/APPS/Y.ELF"), std::string(256, 'x'));
  const int fd = iomanX_dopen("pfs0:/APPS");
  ASSERT_GT(fd, 0);
  iox_dirent_t entry;
  std::vector<std::string> names;
  while (iomanX_dread(fd, &entry) > 0) names.push_back(entry.name);
  iomanX_dclose(fd);
  EXPECT_EQ(names, (std::vector<std::string>{".", "..", "Y.ELF"}));
  ASSERT_EQ(iomanX_remove("pfs0:/APPS/Y.ELF"), 0);
  ASSERT_EQ(iomanX_rmdir("pfs0:/APPS"), 0);
  EXPECT_EQ(FreeZones("pfs0:"), 15852);

  // What was written is in the partition's sectors: the root's entry chunk at 0x2130.
  ASSERT_EQ(WriteFile("pfs0:/seen", "x"), 1);
  ASSERT_EQ(iomanX_umount("pfs0:"), 0);
  const std::vector<ChainEntry> chain = ReadChain();
  const auto data = std::find_if(chain.begin(), chain.end(), [](const ChainEntry& e) { return e.id == "+DATA"; });
  ASSERT_NE(data, chain.end());
  uint8_t sector[512];
  // Sector 0x2130 is 8496, which is zone 531 at 16 sectors a zone. The entries "." and ".." take
  // 12 bytes each, so the new one starts at 24 and its name, after 8 bytes of header, at 32.
  ASSERT_EQ(ApaReadSectors(ImageDisk(), data->start + 0x2130, 1, sector), 0);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(sector) + 32, 4), "seen");
}

TEST_F(PfsDriver, CapacityFollowsThePartitionAndItsSubPartitions) {
  ASSERT_EQ(iomanX_mount("pfs0:", "hdd0:+DATA", 0, nullptr, 0), 0);
  const int before = FreeZones("pfs0:");
  // A write that would run past the partition's room is refused.
  const int fd = iomanX_open("pfs0:/big", FIO_O_WRONLY | FIO_O_CREAT);
  ASSERT_GT(fd, 0);
  // Seeking past the end is allowed; the write is what fails. The gap counts too: one byte at 130
  // MiB needs 16641 zones, more than the partition has.
  ASSERT_EQ(iomanX_lseek(fd, 130 << 20, FIO_SEEK_SET), 130 << 20);
  EXPECT_EQ(iomanX_write(fd, "x", 1), -IO_ENOSPC);
  iomanX_close(fd);
  ASSERT_EQ(iomanX_remove("pfs0:/big"), 0);
  ASSERT_EQ(iomanX_umount("pfs0:"), 0);

  const int part = iomanX_open("hdd0:+DATA", FIO_O_RDWR);
  // The length of 5 includes the terminating null of "256M". The volume takes in the new
  // sub-partition at the next mount, which is why it is unmounted before and mounted again after.
  ASSERT_EQ(iomanX_ioctl2(part, kApaIoctl2AddSub, (void*)"256M", 5, nullptr, 0), 0);
  iomanX_close(part);
  ASSERT_EQ(iomanX_mount("pfs0:", "hdd0:+DATA", 0, nullptr, 0), 0);
  // The new sub's zones less its header zone and bitmap zone.
  EXPECT_EQ(FreeZones("pfs0:"), before + 32768 - 2);
  ASSERT_EQ(WriteFile("pfs0:/after", "grown"), 5);
  EXPECT_EQ(ReadFile("pfs0:/after"), "grown");
}

TEST_F(PfsDriver, ReadOnlyMountsRefuseWrites) {
  ASSERT_EQ(iomanX_mount("pfs0:", "hdd0:+DATA", 0, nullptr, 0), 0);
  ASSERT_EQ(WriteFile("pfs0:/a.txt", "hello"), 5);
  ASSERT_EQ(iomanX_umount("pfs0:"), 0);
  // The first unit had to let go of the partition before this mount, as a partition can be mounted
  // on one unit at a time.
  ASSERT_EQ(iomanX_mount("pfs1:", "hdd0:+DATA", kPfsMountReadOnly, nullptr, 0), 0);
  EXPECT_EQ(ReadFile("pfs1:/a.txt"), "hello");
  EXPECT_EQ(WriteFile("pfs1:/a.txt", "bye"), -IO_EROFS);
  EXPECT_EQ(iomanX_mkdir("pfs1:/d"), -IO_EROFS);
  EXPECT_EQ(iomanX_remove("pfs1:/a.txt"), -IO_EROFS);
  EXPECT_EQ(iomanX_rename("pfs1:/a.txt", "pfs1:/b.txt"), -IO_EROFS);
  iox_stat_t stat{};
  EXPECT_EQ(iomanX_chstat("pfs1:/a.txt", &stat, FIO_CST_MT), -IO_EROFS);
  // The refused write asked for truncation as well, so the old text also proves that nothing was
  // cut.
  EXPECT_EQ(ReadFile("pfs1:/a.txt"), "hello");
}

TEST_F(PfsDriver, MountsAndFormatsOfPartitions) {
  ASSERT_EQ(iomanX_mount("pfs0:", "hdd0:+DATA", 0, nullptr, 0), 0);
  ASSERT_EQ(WriteFile("pfs0:/keep", "kept"), 4);
  // The same partition cannot be mounted twice, nor formatted while mounted.
  EXPECT_EQ(iomanX_mount("pfs1:", "hdd0:+DATA", 0, nullptr, 0), -IO_EBUSY);
  // Here the unit is what is taken, not the partition: pfs0: already holds +DATA.
  EXPECT_EQ(iomanX_mount("pfs0:", "hdd0:__net", 0, nullptr, 0), -IO_EBUSY);
  EXPECT_EQ(iomanX_format("pfs:", "hdd0:+DATA", nullptr, 0), -IO_EBUSY);
  EXPECT_EQ(iomanX_mount("pfs1:", "hdd0:+NONE", 0, nullptr, 0), -IO_ENOENT);
  EXPECT_EQ(iomanX_mount("pfs1:", "hdd0:__mbr", 0, nullptr, 0), -IO_EINVAL);
  ASSERT_EQ(iomanX_umount("pfs0:"), 0);
  EXPECT_EQ(iomanX_umount("pfs0:"), -IO_ENODEV);

  // The files travel with the partition's new name.
  ASSERT_EQ(iomanX_rename("hdd0:+DATA", "hdd0:+MORE"), 0);
  ASSERT_EQ(iomanX_mount("pfs0:", "hdd0:+MORE", 0, nullptr, 0), 0);
  EXPECT_EQ(ReadFile("pfs0:/keep"), "kept");
  ASSERT_EQ(iomanX_umount("pfs0:"), 0);
  // A partition made afresh has no file system until it is formatted.
  ASSERT_EQ(iomanX_remove("hdd0:+MORE"), 0);
  MakePartition("hdd0:+MORE,128M");
  EXPECT_EQ(iomanX_mount("pfs0:", "hdd0:+MORE", 0, nullptr, 0), -IO_EIO);
  ASSERT_EQ(iomanX_format("pfs:", "hdd0:+MORE", nullptr, 0), 0);
  ASSERT_EQ(iomanX_mount("pfs0:", "hdd0:+MORE", 0, nullptr, 0), 0);
  // -2 is IO_ENOENT: the name is the same as before, but the file system is new and empty.
  EXPECT_EQ(ReadFile("pfs0:/keep"), "<-2>");
}

// The file left in __common must be gone after the second format, which shows that an existing
// file system is replaced. For the other three partitions the successful mount is the real check,
// since they never held the file.
TEST_F(PfsDriver, AFormatOfTheDiskFormatsTheSystemPartitions) {
  ASSERT_EQ(iomanX_format("hdd0:", nullptr, nullptr, 0), 0);
  ASSERT_EQ(iomanX_mount("pfs0:", "hdd0:__common", 0, nullptr, 0), 0);
  ASSERT_EQ(WriteFile("pfs0:/x.cnf", "x"), 1);
  ASSERT_EQ(iomanX_umount("pfs0:"), 0);
  ASSERT_EQ(iomanX_format("hdd0:", nullptr, nullptr, 0), 0);
  for (const char* name : {"hdd0:__net", "hdd0:__system", "hdd0:__sysconf", "hdd0:__common"}) {
    SCOPED_TRACE(name);
    ASSERT_EQ(iomanX_mount("pfs0:", name, 0, nullptr, 0), 0);
    EXPECT_EQ(ReadFile("pfs0:/x.cnf"), "<-2>");
    ASSERT_EQ(iomanX_umount("pfs0:"), 0);
  }
}

// A checksum error marks the volume (superblock status) and the partition (disk
// sector 7 holds its start); a mount that asks for it then refuses the volume.
TEST_F(PfsDriver, DamageIsRecordedOnTheVolumeAndTheDisk) {
  ASSERT_EQ(iomanX_mount("pfs0:", "hdd0:+DATA", 0, nullptr, 0), 0);
  ASSERT_EQ(WriteFile("pfs0:/a", "abc"), 3);
  ASSERT_EQ(iomanX_umount("pfs0:"), 0);
  const std::vector<ChainEntry> chain = ReadChain();
  const auto data = std::find_if(chain.begin(), chain.end(), [](const ChainEntry& e) { return e.id == "+DATA"; });
  ASSERT_NE(data, chain.end());
  uint8_t sector[512];
  ASSERT_EQ(ApaReadSectors(ImageDisk(), data->start + 532 * 16, 1, sector), 0);
  // The checksum covers this byte but is itself left alone, so the two no longer agree. Inverting
  // the bits guarantees a change whatever the byte was.
  sector[0x100] ^= 0xFF;  // the first file's inode, zone 532
  ASSERT_EQ(ApaWriteSectors(ImageDisk(), data->start + 532 * 16, 1, sector), 0);

  // The mount still succeeds because the damage sits in a file's inode; reading the file is what
  // finds and records it.
  ASSERT_EQ(iomanX_mount("pfs0:", "hdd0:+DATA", 0, nullptr, 0), 0);
  EXPECT_EQ(ReadFile("pfs0:/a"), "<-5>");
  ASSERT_EQ(iomanX_umount("pfs0:"), 0);
  ASSERT_EQ(ApaReadSectors(ImageDisk(), 7, 1, sector), 0);
  // The start is stored low byte first. The top byte is cast before its shift because shifting a
  // promoted int by 24 could reach the sign bit.
  EXPECT_EQ(sector[0] | sector[1] << 8 | sector[2] << 16 | static_cast<uint32_t>(sector[3]) << 24, data->start);
  ASSERT_EQ(ApaReadSectors(ImageDisk(), data->start + 0x2000, 1, sector), 0);
  EXPECT_EQ(sector[0x0C], 1);  // status bit 0
  // Flag 4 is the mount that asks for the check. The same volume mounts again without it, so the
  // mark alone does not lock the partition.
  EXPECT_EQ(iomanX_mount("pfs0:", "hdd0:+DATA", 4, nullptr, 0), -IO_EIO);
  EXPECT_EQ(iomanX_mount("pfs0:", "hdd0:+DATA", 0, nullptr, 0), 0);
}

// Stamps are the console clock's reading, Japan time: 2024-03-04 05:06:07 UTC is
// stored as 14:06:07 that day.
TEST_F(PfsDriver, StampsAreTheConsoleClocksJapanTime) {
  ConsolePinRtc(1709528767);
  ASSERT_EQ(iomanX_mount("pfs0:", "hdd0:+DATA", 0, nullptr, 0), 0);
  ASSERT_EQ(WriteFile("pfs0:/t", "t"), 1);
  iox_stat_t stat;
  ASSERT_EQ(iomanX_getstat("pfs0:/t", &stat), 0);
  // After an unused byte come second, minute, hour, day, month and the year, low byte first: 0x0e
  // is 14, nine hours on from 05 UTC, and 0x07e8 is 2024.
  const uint8_t expected[8] = {0x00, 0x07, 0x06, 0x0e, 0x04, 0x03, 0xe8, 0x07};
  EXPECT_EQ(std::memcmp(stat.mtime, expected, 8), 0);
  EXPECT_EQ(std::memcmp(stat.ctime, expected, 8), 0);
  ASSERT_EQ(iomanX_getstat("pfs0:/", &stat), 0);  // the folder that gained the entry
  EXPECT_EQ(std::memcmp(stat.mtime, expected, 8), 0);
}

TEST_F(PfsDriver, DescriptorRules) {
  ASSERT_EQ(iomanX_mount("pfs0:", "hdd0:+DATA", 0, nullptr, 0), 0);
  ASSERT_EQ(WriteFile("pfs0:/a", "abc"), 3);
  const int fd = iomanX_open("pfs0:/a", FIO_O_RDONLY);
  ASSERT_GT(fd, 0);
  // An open file stays where it is.
  EXPECT_EQ(iomanX_remove("pfs0:/a"), -IO_EBUSY);
  EXPECT_EQ(iomanX_write(fd, "x", 1), -IO_EBADF);
  EXPECT_EQ(iomanX_lseek(fd, 0, FIO_SEEK_END), 3);
  // Two descriptors see each other's writes.
  const int writer = iomanX_open("pfs0:/a", FIO_O_WRONLY | FIO_O_APPEND);
  ASSERT_GT(writer, 0);
  ASSERT_EQ(iomanX_write(writer, "def", 3), 3);
  iomanX_close(writer);
  // The seek to the end left this descriptor at 3, so without going back it would read only "def".
  ASSERT_EQ(iomanX_lseek(fd, 0, FIO_SEEK_SET), 0);
  char buffer[8] = {};
  // Eight bytes are asked for and six exist. The buffer starts zeroed, so the text is terminated
  // for the string comparison.
  EXPECT_EQ(iomanX_read(fd, buffer, sizeof buffer), 6);
  EXPECT_STREQ(buffer, "abcdef");
  EXPECT_EQ(iomanX_dopen("pfs0:/a"), -IO_ENOTDIR);
  EXPECT_EQ(iomanX_open("pfs0:/", FIO_O_RDONLY), -IO_EISDIR);
  // A descriptor of an earlier mount no longer reaches the partition.
  ASSERT_EQ(iomanX_umount("pfs0:"), 0);
  ASSERT_EQ(iomanX_mount("pfs0:", "hdd0:+DATA", 0, nullptr, 0), 0);
  // The same partition is back on the same unit, yet the old descriptor stays dead; it still has
  // to be closed.
  EXPECT_EQ(iomanX_read(fd, buffer, sizeof buffer), -IO_ENODEV);
  iomanX_close(fd);
}

}  // namespace

namespace {

TEST_F(PfsDriver, ChstatSetsTheTimesOfTheFile) {
  ASSERT_EQ(iomanX_mount("pfs0:", "hdd0:+DATA", 0, nullptr, 0), 0);
  ASSERT_EQ(WriteFile("pfs0:/A", "a"), 1);
  iox_stat_t stat{};
  const uint8_t modified[8] = {0, 9, 5, 12, 1, 3, 0xD8, 0x07};  // 2008-03-01 12:05:09
  const uint8_t accessed[8] = {0, 0, 0, 0, 2, 3, 0xD8, 0x07};   // 2008-03-02 00:00:00
  std::memcpy(stat.mtime, modified, 8);
  std::memcpy(stat.atime, accessed, 8);
  ASSERT_EQ(iomanX_chstat("pfs0:/A", &stat, FIO_CST_AT | FIO_CST_MT), 0);
  iox_stat_t read{};
  ASSERT_EQ(iomanX_getstat("pfs0:/A", &read), 0);
  EXPECT_EQ(std::memcmp(read.mtime, modified, 8), 0);
  EXPECT_EQ(std::memcmp(read.atime, accessed, 8), 0);
  // Without the time bits nothing changes.
  std::memset(stat.mtime, 0, 8);
  // The modification time handed in is now all zeros, so a copy made despite the empty mask would
  // show up in the comparison.
  ASSERT_EQ(iomanX_chstat("pfs0:/A", &stat, 0), 0);
  ASSERT_EQ(iomanX_getstat("pfs0:/A", &read), 0);
  EXPECT_EQ(std::memcmp(read.mtime, modified, 8), 0);
}

}  // namespace
