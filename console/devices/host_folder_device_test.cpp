/*
 * Runs the host folder device through the I/O manager's file calls against a temporary folder on
 * the host. Each fixture test starts from a reset manager with device "tst", whose unit 0 is the
 * box folder with secret.txt lying just outside it, and ends by checking that no descriptor is
 * left open. The last test needs no device and covers the parsing of device paths alone.
 */
#include "console/devices/host_folder_device.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <tuple>

#include "console/iop/iomanager.h"
#include "main/platform/fileio.h"
#include "main/platform/filexio.h"
#include "tests/support/temp_folder.h"

namespace {

struct HostFolderDeviceTest : ::testing::Test {
  TempFolder temp;
  void SetUp() override {
    IomanReset();
    temp.Write("box/inside.txt", "inside");
    temp.Write("box/sub/deep.txt", "deep");
    temp.Write("secret.txt", "secret");
    // The two links differ in where they lead: escape points out of box and must be refused,
    // shortcut points to box/sub and must work.
    std::filesystem::create_symlink(temp / "secret.txt", temp / "box/escape");
    std::filesystem::create_symlink(temp / "box/sub", temp / "box/shortcut");
    HostFolderDevice device;
    device.name = "tst";
    // Unit 1 has no folder and so must answer as a unit that does not exist.
    device.unitFolders = {temp / "box", ""};
    ASSERT_EQ(AddHostFolderDevice(device), 0);
  }
  void TearDown() override {
    EXPECT_EQ(IomanOpenDescriptorCount(), 0);
    IomanReset();
  }
  std::string ReadAll(const char* path) {
    const int fd = fileXioOpen(path, FIO_O_RDONLY);
    // A failed open comes back as text such as "<-5>", so a comparison fails with the code in
    // view.
    if (fd < 0) return "<" + std::to_string(fd) + ">";
    char buffer[64] = {};
    const int got = fileXioRead(fd, buffer, sizeof buffer - 1);
    fileXioClose(fd);
    return std::string(buffer, got > 0 ? got : 0);
  }
};

// Spellings that must all work: a leading slash, an explicit unit 0, backslashes, and a ".." that
// climbs only from sub back to box.
TEST_F(HostFolderDeviceTest, ReadsFilesInsideTheFolder) {
  EXPECT_EQ(ReadAll("tst:inside.txt"), "inside");
  EXPECT_EQ(ReadAll("tst:/sub/deep.txt"), "deep");
  EXPECT_EQ(ReadAll("tst0:sub\\deep.txt"), "deep");
  EXPECT_EQ(ReadAll("tst:sub/../inside.txt"), "inside");
  EXPECT_EQ(ReadAll("tst:shortcut/deep.txt"), "deep");  // a link that stays inside
}

TEST_F(HostFolderDeviceTest, RefusesPathsThatLeaveTheFolder) {
  // An absolute host path is looked up beneath box, where no such entry exists.
  const std::string absolute = "tst:" + (temp / "secret.txt");
  for (const char* path : {"tst:../secret.txt", "tst:/../secret.txt", "tst:sub/../../secret.txt",
                           "tst:..\\secret.txt", "tst:escape", absolute.c_str()}) {
    SCOPED_TRACE(path);
    EXPECT_EQ(fileXioOpen(path, FIO_O_RDONLY), -IO_ENOENT);
    iox_stat_t stat;
    EXPECT_LT(fileXioGetStat(path, &stat), 0);
  }
  // A target that does not exist yet must be refused too, since creating it would write beside
  // box.
  EXPECT_LT(fileXioOpen("tst:../made.txt", FIO_O_WRONLY | FIO_O_CREAT), 0);
  EXPECT_FALSE(std::filesystem::exists(temp / "made.txt"));
  EXPECT_LT(fileXioRemove("tst:../secret.txt"), 0);
  // The old name is valid here; the new one alone must stop the rename.
  EXPECT_LT(fileXioRename("tst:inside.txt", "tst:../moved.txt"), 0);
  EXPECT_TRUE(std::filesystem::exists(temp / "secret.txt"));
  EXPECT_TRUE(HostPathOfDevicePath("tst:../secret.txt").empty());
}

TEST_F(HostFolderDeviceTest, ListingLeavesOutLinksThatLeadOutside) {
  const int fd = fioDopen("tst:");
  ASSERT_GT(fd, 0);
  io_dirent_t entry;
  std::vector<std::string> names;
  while (fioDread(fd, &entry) > 0) {
    names.push_back(entry.name);
    if (std::strcmp(entry.name, "sub") == 0) {
      // The device fills the extended layout by default, yet entries read through fioDread must
      // show the older mode bits.
      EXPECT_EQ(entry.stat.mode & FIO_SO_IFMT, FIO_SO_IFDIR);
    }
    if (std::strcmp(entry.name, "inside.txt") == 0) {
      EXPECT_EQ(entry.stat.mode & FIO_SO_IFMT, FIO_SO_IFREG);
      EXPECT_EQ(entry.stat.size, 6u);
    }
  }
  fioDclose(fd);
  EXPECT_NE(std::find(names.begin(), names.end(), "inside.txt"), names.end());
  EXPECT_NE(std::find(names.begin(), names.end(), "shortcut"), names.end());
  EXPECT_EQ(std::find(names.begin(), names.end(), "escape"), names.end());
}

TEST_F(HostFolderDeviceTest, WritesAndRemovesInsideAndReportsMissingUnits) {
  const int fd = fileXioOpen("tst:new.bin", FIO_O_WRONLY | FIO_O_CREAT | FIO_O_TRUNC);
  ASSERT_GT(fd, 0);
  EXPECT_EQ(fileXioWrite(fd, "12345", 5), 5);
  EXPECT_EQ(fileXioClose(fd), 0);
  EXPECT_EQ(temp.Read("box/new.bin"), "12345");
  EXPECT_EQ(fileXioMkdir("tst:folder"), 0);
  EXPECT_EQ(fileXioMkdir("tst:folder"), -IO_EEXIST);
  EXPECT_EQ(fileXioRmdir("tst:folder"), 0);
  EXPECT_EQ(fileXioRemove("tst:new.bin"), 0);
  // Creating a file does not create the folders above it.
  EXPECT_EQ(fileXioOpen("tst:nofolder/x.bin", FIO_O_WRONLY | FIO_O_CREAT), -IO_ENOENT);
  EXPECT_FALSE(std::filesystem::exists(temp / "box/nofolder"));
  // A unit without a folder and an unknown device give the same code, unlike a missing file.
  EXPECT_EQ(fileXioOpen("tst1:new.bin", FIO_O_RDONLY), -IO_ENODEV);
  EXPECT_EQ(fileXioOpen("nodevice:x", FIO_O_RDONLY), -IO_ENODEV);
}

// A file's writes are made durable on request; the request names the file the way the
// other path calls do, and one outside the folder is refused.
TEST_F(HostFolderDeviceTest, SyncFlushesAFileInsideTheFolder) {
  EXPECT_EQ(iomanX_sync("tst:inside.txt", 0), 0);
  EXPECT_EQ(iomanX_sync("tst0:/sub/deep.txt", 0), 0);
  EXPECT_EQ(iomanX_sync("tst:missing.txt", 0), -IO_ENOENT);
  EXPECT_LT(iomanX_sync("tst:../secret.txt", 0), 0);
}

// Stat results carry the host file's identity: one file through two spellings or links
// gives the same words, another file others.
TEST_F(HostFolderDeviceTest, StatCarriesTheFilesIdentity) {
  iox_stat_t a{}, b{}, c{};
  ASSERT_EQ(iomanX_getstat("tst:sub/deep.txt", &a), 0);
  ASSERT_EQ(iomanX_getstat("tst0:shortcut/deep.txt", &b), 0);
  ASSERT_EQ(iomanX_getstat("tst:inside.txt", &c), 0);
  // Guards against words that were never filled in, which would also compare equal.
  EXPECT_NE(a.private_0 | a.private_1, 0u);
  EXPECT_EQ(std::make_tuple(a.private_0, a.private_1, a.private_2), std::make_tuple(b.private_0, b.private_1, b.private_2));
  EXPECT_NE(std::make_tuple(a.private_0, a.private_1, a.private_2), std::make_tuple(c.private_0, c.private_1, c.private_2));
}

// Digits at the end of the device name are the unit, 0 when there are none, so "mass3:/x" is unit
// 3 of mass. A missing colon, an empty name, or a digit inside the name as in "mc0x" is refused;
// rest is kept as written, slashes included.
TEST(IoManager, ParsesDeviceNamesAndUnits) {
  struct Case {
    const char* path;
    bool ok;
    const char* device;
    int unit;
    const char* rest;
  } cases[] = {
      {"mass:APPS/X.ELF", true, "mass", 0, "APPS/X.ELF"}, {"mass3:/x", true, "mass", 3, "/x"},
      {"cdrom0:\\X;1", true, "cdrom", 0, "\\X;1"},         {"hdd0:", true, "hdd", 0, ""},
      {"usbkbd:dev", true, "usbkbd", 0, "dev"},            {"noColon", false, "", 0, ""},
      {":x", false, "", 0, ""},                            {"mc0x:y", false, "", 0, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    DevicePath parsed;
    ASSERT_EQ(ParseDevicePath(c.path, &parsed), c.ok);
    if (!c.ok) continue;
    EXPECT_EQ(parsed.device, c.device);
    EXPECT_EQ(parsed.unit, c.unit);
    EXPECT_EQ(parsed.rest, c.rest);
  }
}

}  // namespace
