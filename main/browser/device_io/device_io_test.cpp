/*
 * Checks the device I/O layer against fake devices that hold files in memory and log each call
 * they receive. The tests cover name shortening, the handle table, the choice of service, slot
 * replacement and path preparation. Many compare the log as well as the return value, because the
 * order of unmounts and mounts, or a second remove call, cannot be seen from the result alone.
 * Fake files are keyed by unit number and path, so "mass:A.TXT" is found under "0:A.TXT".
 */
#include "main/browser/device_io/device_io.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/support/console_fixture.h"
#include "tests/support/fake_device.h"

namespace {

// FitNameToDevice edits its argument in place, so each case gets its own writable buffer.
std::string Fitted(const std::string& path, int reserve) {
  char buffer[kPathSize];
  std::snprintf(buffer, sizeof buffer, "%s", path.c_str());
  FitNameToDevice(buffer, reserve);
  return buffer;
}

// The cases sit around the limits of 32 characters on cards and 256 elsewhere. Reserve 4 lowers 32
// to 28, so 24 letters remain before ".bin"; the trailing slash of the vmc1 case is not counted; a
// 250-character name on mass stays whole.
TEST(FitNameToDevice, ShortensTheLastComponentToWhatTheDeviceHolds) {
  const std::string longBin = std::string(41, 'a') + ".bin";  // 45 characters
  const std::string longName = std::string(300, 'h');
  struct Case {
    std::string in;
    int reserve;
    std::string out;
  } cases[] = {
      {"mc0:/SAVES/" + longBin, 0, "mc0:/SAVES/" + std::string(28, 'a') + ".bin"},
      {"mc0:/SAVES/" + longBin, 4, "mc0:/SAVES/" + std::string(24, 'a') + ".bin"},
      {"vmc1:/" + std::string(40, 'x') + "/", 0, "vmc1:/" + std::string(32, 'x') + "/"},
      {"mc0:" + std::string(40, 'n'), 0, "mc0:" + std::string(32, 'n')},
      // an extension as long as the room: the whole component is cut instead
      {"mc0:/a." + std::string(40, 'e'), 0, "mc0:/a." + std::string(30, 'e')},
      {"mc0:/short.txt", 0, "mc0:/short.txt"},
      {"mass:" + std::string(250, 'm'), 0, "mass:" + std::string(250, 'm')},
      {"host:" + longName, 0, "host:" + std::string(256, 'h')},
      {"mc0:/x", 40, "mc0:/x"},  // no room at all: unchanged
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.in);
    EXPECT_EQ(Fitted(c.in, c.reserve), c.out);
  }
  EXPECT_EQ(Fitted("mc0:/SAVES/" + longBin, 0).size() - std::string("mc0:/SAVES/").size(), 32u);
}

struct DeviceIoTest : ConsoleFixture {};

TEST_F(DeviceIoTest, HandleTableHoldsAtMost256OpenHandles) {
  FakeDevice mass("mass");
  ASSERT_EQ(mass.Register(), 0);
  mass.files["0:A.TXT"] = "abc";
  moduleFlags.usbHost = moduleFlags.usbMass = true;
  std::vector<DevHandle> handles;
  for (int i = 0; i < kDevHandleCount; ++i) {
    const DevHandle handle = DevOpen("mass:A.TXT", FIO_O_RDONLY);
    // Handles are table indices given out from the lowest free one, so the i-th open returns i.
    ASSERT_EQ(handle, i);
    handles.push_back(handle);
  }
  EXPECT_EQ(DevOpen("mass:A.TXT", FIO_O_RDONLY), -1);
  EXPECT_EQ(DevClose(17), 0);
  EXPECT_EQ(DevOpen("mass:A.TXT", FIO_O_RDONLY), 17);  // the first free slot again
  char byte = 0;
  EXPECT_EQ(DevRead(17, &byte, 1), 1);
  EXPECT_EQ(byte, 'a');
  for (DevHandle handle : handles) EXPECT_EQ(DevClose(handle), 0);
  // The loop has closed it already, so a second close is refused. The numbers 300 and -1 below are
  // outside the table.
  EXPECT_EQ(DevClose(3), -1);
  EXPECT_EQ(DevRead(300, &byte, 1), -1);
  EXPECT_EQ(DevRead(-1, &byte, 1), -1);
  EXPECT_EQ(DevCloseDir(0), -1);
}

TEST_F(DeviceIoTest, RoutesPartitionAndCardImagePathsToTheExtendedService) {
  FakeDevice pfs("pfs");
  FakeDevice vmc("vmc");
  ASSERT_EQ(pfs.Register(), 0);
  ASSERT_EQ(vmc.Register(), 0);
  // The fake stores the folder without a trailing slash, as fileXio must receive it.
  vmc.folders.insert("1:SAVES");
  const DevHandle folder = DevOpenDir("vmc1:/SAVES/");
  ASSERT_GE(folder, 0);
  EXPECT_EQ(vmc.log.back(), "dopen 1:SAVES");  // the trailing '/' is dropped
  EXPECT_EQ(DevCloseDir(folder), 0);
  vmc.files["1:SAVES/X"] = "x";
  EXPECT_EQ(DevRemove("vmc1:/SAVES/X"), 0);
  // The clean-up command must come last, after the remove itself.
  EXPECT_EQ(vmc.log.back(), "devctl 1: " + std::to_string(0x564D4301));  // clean after remove
}

TEST_F(DeviceIoTest, RemovingOnAMemoryCardTriesTheFolderCallToo) {
  FakeDevice mc("mc");
  mc.type = IOP_DT_FS;
  ASSERT_EQ(mc.Register(), 0);
  mc.files["0:SAVE/FILE"] = "data";
  mc.folders.insert("0:EMPTY");
  // Both calls appear in the log, but the file call succeeded, so its result stands. For EMPTY the
  // folder call supplies the result, and for MISSING both fail.
  EXPECT_EQ(DevRemove("mc0:/SAVE/FILE"), 0);  // the file went; the folder call failing is no failure
  EXPECT_EQ(mc.log[mc.log.size() - 2], "remove 0:SAVE/FILE");
  EXPECT_EQ(mc.log.back(), "rmdir 0:SAVE/FILE");
  EXPECT_EQ(DevRemove("mc0:/EMPTY"), 0);  // a folder through the same call
  EXPECT_LT(DevRemove("mc0:/MISSING"), 0);
}

struct PartitionSlotTest : ConsoleFixture {
  FakeDevice pfs{"pfs"};
  void SetUp() override {
    ConsoleFixture::SetUp();
    ASSERT_EQ(pfs.Register(), 0);
  }
};

TEST_F(PartitionSlotTest, ReusesSlotsAndReplacesOneThatIsNeitherLatestNorReserved) {
  EXPECT_EQ(MountPartition("hdd0:A"), 0);
  EXPECT_EQ(MountPartition("hdd0:B"), 1);
  EXPECT_EQ(MountPartition("hdd0:C"), 2);
  EXPECT_EQ(MountPartition("hdd0:D"), 3);
  // Finding B again makes slot 1 the latest. That protects it below, where slot 0 is reserved, and
  // leaves slot 2 as the first that can be replaced.
  EXPECT_EQ(MountPartition("hdd0:B"), 1);  // already mounted: same slot, now the latest
  EXPECT_EQ(LatestPartitionSlot(), 1);
  partitionSlotReservation[0] = 0;  // a card image lies in partition A
  pfs.log.clear();
  EXPECT_EQ(MountPartition("hdd0:E"), 2);  // slot 0 reserved, slot 1 latest
  EXPECT_EQ(pfs.log, (std::vector<std::string>{"umount pfs2:", "mount pfs2: hdd0:E 0"}));
  EXPECT_STREQ(PartitionInSlot(2), "hdd0:E");
  EXPECT_STREQ(PartitionInSlot(0), "hdd0:A");
}

TEST_F(PartitionSlotTest, AFailedMountChangesNoSlotButThoseUnmountedOnTheWay) {
  EXPECT_EQ(MountPartition("hdd0:A"), 0);
  // The fake refuses this partition in whichever slot it is tried, so the search runs through
  // slots 1 to 3. Slot 0 is the latest and must keep A.
  pfs.mountResults["hdd0:BAD"] = -IO_ENOENT;
  EXPECT_EQ(MountPartition("hdd0:BAD"), -1);
  EXPECT_STREQ(PartitionInSlot(0), "hdd0:A");
  EXPECT_EQ(LatestPartitionSlot(), 0);
  for (int slot = 1; slot < kPartitionSlotCount; ++slot) EXPECT_STREQ(PartitionInSlot(slot), "");
}

TEST_F(PartitionSlotTest, UnmountAllForgetsPartitionsAndCardImages) {
  FakeDevice vmc("vmc");
  ASSERT_EQ(vmc.Register(), 0);
  MountPartition("hdd0:A");
  MountPartition("hdd0:B");
  // The card-image state is set by hand; unit 1 has its image in the partition of slot 1. Unit 0
  // is not mounted, so no unmount of vmc0: may be logged.
  vmcMounted[1] = 1;
  partitionSlotReservation[1] = 1;
  pfs.log.clear();
  UnmountAllBrowserMounts();
  EXPECT_EQ(vmc.log, (std::vector<std::string>{"umount vmc1:"}));
  EXPECT_EQ(pfs.log, (std::vector<std::string>{"umount pfs0:", "umount pfs1:"}));
  EXPECT_EQ(vmcMounted[1], 0);
  EXPECT_EQ(partitionSlotReservation[1], -1);
  EXPECT_EQ(LatestPartitionSlot(), -1);
}

TEST_F(PartitionSlotTest, PreparePathMountsTheHardDiskPartition) {
  moduleFlags.hddModules = true;
  char out[kPathSize];
  // Occupies slot 0, so that the next partition lands in slot 1 and the test sees the digit of
  // "pfs0:" being rewritten.
  MountPartition("hdd0:__boot");
  EXPECT_EQ(PreparePath("hdd0:/__common/x.cnf", out), 1);
  EXPECT_STREQ(out, "pfs1:/x.cnf");
  // The same partition without an inner path: slot 1 is reused and the path is its top folder.
  EXPECT_EQ(PreparePath("hdd0:/__common", out), 1);
  EXPECT_STREQ(out, "pfs1:/");
  pfs.mountResults["hdd0:GONE"] = -IO_ENOENT;
  EXPECT_EQ(PreparePath("hdd0:/GONE/a", out), kPreparedMountFailed);
  EXPECT_STREQ(out, "");  // not the pfs0: path of whatever partition sits there
  EXPECT_EQ(PreparePath("KST:/NOWHERE.CNF", out), kPreparedKstMissing);
  EXPECT_STREQ(out, "KST:/NOWHERE.CNF");
}

// In "mass0:/X.ELF" the slash is at index 6, the last position still accepted. A mass path without
// a slash and a host path come out unchanged.
TEST_F(DeviceIoTest, PreparePathDropsTheSlashBehindTheUsbDeviceName) {
  moduleFlags.usbHost = moduleFlags.usbMass = true;
  char out[kPathSize];
  struct Case {
    const char* in;
    const char* out;
  } cases[] = {{"mass:/APPS/X.ELF", "mass:APPS/X.ELF"},
               {"mass0:/X.ELF", "mass0:X.ELF"},
               {"mass:X.ELF", "mass:X.ELF"},
               {"host:/x", "host:/x"}};
  for (const auto& c : cases) {
    EXPECT_EQ(PreparePath(c.in, out), kPreparedDone);
    EXPECT_STREQ(out, c.out);
  }
}

}  // namespace
