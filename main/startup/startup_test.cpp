/*
 * Checks the start-up sequence and the module loaders against a simulated console. Most tests boot
 * from a chosen path or call a loader directly, then compare the log of started modules, in order,
 * with the expected names. The others look at the results left in shared state, such as
 * moduleFlags, statusMessage and usbMassUnits. Files written below the console directory play the
 * part of the devices' contents.
 */
#include "main/startup/startup.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "main/config/ip_config.h"
#include "tests/support/console_fixture.h"
#include "tests/support/fake_device.h"

namespace {

using Names = std::vector<std::string>;

TEST(DeriveLaunchDirectory, CutsBehindTheLastSeparatorAndRewritesTheUsbForm) {
  struct Case {
    const char* argument;
    const char* bootPath;
    const char* directory;
    bool usbMarked;
    bool hostMarked;
  } cases[] = {
      {"mc0:/BOOT/BOOT.ELF", "mc0:/BOOT/BOOT.ELF", "mc0:/BOOT/", false, false},
      {"mass0:\\APPS\\X.ELF", "mass:APPS/X.ELF", "mass:APPS/", false, false},
      {"mass:/APPS/X.ELF", "mass:/APPS/X.ELF", "mass:/APPS/", true, false},
      {"cdrom0:\\KST.ELF;1", "cdrom0:\\KST.ELF;1", "cdrom0:\\", false, false},
      {"host:KST.ELF", "host:KST.ELF", "host:", false, true},
      {"hdd0:/+APPS/K.ELF", "hdd0:/+APPS/K.ELF", "hdd0:/+APPS/", false, false},
      {"KESTREL", "KESTREL", "KESTREL", false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.argument);
    // DeriveLaunchDirectory only ever sets flags, so each case has to begin with all of them
    // clear.
    moduleFlags = ModuleFlags{};
    DeriveLaunchDirectory(c.argument);
    EXPECT_STREQ(boot_path, c.bootPath);
    EXPECT_STREQ(KestrelDir, c.directory);
    EXPECT_EQ(moduleFlags.usbHost && moduleFlags.usbMass, c.usbMarked);
    EXPECT_EQ(moduleFlags.netAdapter && moduleFlags.hostDriver, c.hostMarked);
  }
  // With fakehost set, a host: path must not mark the network drivers as running. The null
  // argument afterwards must also empty the strings left by the call before.
  moduleFlags = ModuleFlags{};
  moduleFlags.fakehost = true;  // started by the loader from a partition: host: is redirected
  DeriveLaunchDirectory("host:KST.ELF");
  EXPECT_FALSE(moduleFlags.netAdapter);
  DeriveLaunchDirectory(nullptr);
  EXPECT_STREQ(KestrelDir, "");
  EXPECT_STREQ(boot_path, "");
}

TEST(DecideTvMode, FollowsTheSettingThenTheRegion) {
  // Index 4 holds 'E', so 0 and the out-of-range 7 both fall back to PAL, while the valid setting
  // 1 wins over the region.
  std::snprintf(romVersion, sizeof romVersion, "0220EC20060905");
  EXPECT_EQ(DecideTvMode(0), 2);
  EXPECT_EQ(DecideTvMode(1), 1);
  EXPECT_EQ(DecideTvMode(7), 2);
  std::snprintf(romVersion, sizeof romVersion, "0220AC20060905");
  EXPECT_EQ(DecideTvMode(0), 1);
  EXPECT_EQ(DecideTvMode(2), 2);
  // Only the first character is cleared; index 4 keeps its 'A', which is not 'E', so the answer is
  // NTSC.
  romVersion[0] = '\0';
  EXPECT_EQ(DecideTvMode(0), 1);
}

struct StartupTest : ConsoleFixture {
  // Boots the console as the boot path says and runs the program's start-up.
  void Boot(const std::string& bootPath) {
    settings.bootPath = bootPath;
    PowerOn();
    std::string argument = bootPath;
    // The kept argument pointers refer to this local string, so keptArgv must not be read once
    // Boot has returned.
    char* argv[] = {argument.data(), nullptr};
    KestrelStartup(1, argv);
  }
  // Gives the first start logged under that name, or null when the module was not started.
  const IopModuleStart* FindStart(const std::string& name) {
    for (const auto& start : IopModuleStartLog())
      if (start.name == name) return &start;
    return nullptr;
  }
};

TEST_F(StartupTest, BootFromAMemoryCardResetsTheIopAndLoadsTheRomModules) {
  Boot("mc0:/BOOT/BOOT.ELF");
  // The four ROM modules appear because the reset removed the resident ones. USB_driver is there
  // for the keyboard alone, so no mass-storage driver follows it.
  EXPECT_EQ(Started(), (Names{"sio2man", "mcman", "mcserv", "padman", "USB_driver", "ps2kbd"}));
  EXPECT_STREQ(KestrelDir, "mc0:/BOOT/");
  EXPECT_STREQ(statusMessage, "Failed To Load KESTREL.CNF");
  EXPECT_EQ(tvMode, 1);
  EXPECT_EQ(CurrentSettings().Screen_X, 632);
}

// The launch path marks both USB drivers as running, but ResetIop clears the marks, so they have
// to show up in the log. The mass driver comes from the built-in image, which gives ten units.
TEST_F(StartupTest, BootFromUsbLoadsTheUsbDriversAgainAfterTheReset) {
  Boot("mass:/APPS/KESTREL.ELF");
  EXPECT_EQ(Started(), (Names{"sio2man", "mcman", "mcserv", "padman", "USB_driver", "usbhdfsd", "ps2kbd"}));
  EXPECT_EQ(usbMassUnits, 10);
  EXPECT_STREQ(KestrelDir, "mass:/APPS/");
}

TEST_F(StartupTest, WithoutResetTheBootingEnvironmentsUsbDriversAreKept) {
  // Turning the reset off leaves the resident modules and the marks from the launch path in force,
  // so only the keyboard driver is new.
  temp.Write("console/mass/APPS/KESTREL.CNF", "CNF_version = 3\r\nInit_Reset_IOP = 0\r\n");
  Boot("mass:/APPS/KESTREL.ELF");
  EXPECT_EQ(Started(), (Names{"ps2kbd"}));
  EXPECT_STREQ(statusMessage, "Loaded Config (mass:/APPS/KESTREL.CNF)");
  EXPECT_EQ(usbMassUnits, 1);  // the driver runs from the booting environment

  Boot("mass0:\\APPS\\KESTREL.ELF");  // this form marks nothing: the drivers load as usual
  EXPECT_EQ(Started(), (Names{"USB_driver", "usbhdfsd", "ps2kbd"}));
  EXPECT_STREQ(boot_path, "mass:APPS/KESTREL.ELF");
  EXPECT_STREQ(statusMessage, "Loaded Config (mass:APPS/KESTREL.CNF)");
}

TEST_F(StartupTest, BootFromANetworkHostLoadsTheHostDriverWithTheAddresses) {
  // After the reset host: is gone until its driver is loaded again, so the addresses
  // come from the memory cards or the defaults.
  temp.Write("console/host/IPCONFIG.DAT", "10.0.0.2 255.0.0.0 10.0.0.1\n\r");
  Boot("host:KESTREL.ELF");
  // The middle of the list follows LoadHostDriver: the power-off handler, both file managers and
  // dev9 from SetUpPowerOff, then the network stack with its adapter, then the host driver itself.
  EXPECT_EQ(Started(), (Names{"sio2man", "mcman", "mcserv", "padman", "Poweroff_Handler",
                              "IOX/File_Manager", "IOX/File_Manager_Rpc", "dev9_driver", "smsutils",
                              "TCP/IP Stack", "SMAP_driver", "host_driver", "USB_driver", "ps2kbd"}));
  const IopModuleStart* adapter = FindStart("SMAP_driver");
  ASSERT_NE(adapter, nullptr);
  // Three NUL-terminated addresses of 13, 14 and 12 bytes make 39. The explicit length keeps the
  // string from ending at the first NUL.
  EXPECT_EQ(adapter->argBlock, std::string("192.168.0.10\0" "255.255.255.0\0" "192.168.0.1\0", 39));
  ReadIpConfig();  // now host: is served again
  // The shorter addresses take 9 + 10 + 9 = 28 bytes, so ifConfigArgsLength has to follow the text
  // and is not fixed.
  EXPECT_EQ(std::string(ifConfigArgs, ifConfigArgsLength), std::string("10.0.0.2\0" "255.0.0.0\0" "10.0.0.1\0", 28));
  // Each address is padded to 15 columns, the longest dotted form, with one space between them.
  EXPECT_STREQ(netConfigText, "Net Config:  10.0.0.2        255.0.0.0       10.0.0.1       ");

  temp.Write("console/host/KESTREL.CNF", "CNF_version = 3\r\nInit_Reset_IOP = 0\r\n");
  Boot("host:KESTREL.ELF");
  // Without the reset the launch path's marks stand, and the host branch that would probe for the
  // driver is skipped as well.
  EXPECT_EQ(Started(), (Names{"USB_driver", "ps2kbd"}));  // the host drivers are never loaded
}

TEST_F(StartupTest, AnEuropeanRomGivesPalAndItsScreenPosition) {
  settings.region = 'E';
  Boot("mc0:/BOOT/BOOT.ELF");
  EXPECT_EQ(romVersion[4], 'E');
  EXPECT_EQ(tvMode, 2);
  // No configuration file is written here, so the position comes from the defaults that
  // ReadRomVersion chose for the region.
  EXPECT_EQ(CurrentSettings().Screen_X, 652);
  EXPECT_EQ(CurrentSettings().Screen_Y, 72);
}

// Shares the fixture and its helpers, but these tests call the loaders directly and skip the
// start-up sequence.
struct ModuleLoaderTest : StartupTest {};

TEST_F(ModuleLoaderTest, EachLoaderStartsItsModulesOncePerIopBoot) {
  LoadCdvdModule();
  LoadCdvdModule();
  LoadCardImageModule();
  LoadCardImageModule();
  EXPECT_EQ(Started(), (Names{"CDVD Filedriver", "IOX/File_Manager", "IOX/File_Manager_Rpc", "cardimg"}));
  // Empties the log so that the second comparison holds only what the reset and the later calls
  // start.
  IopClearModuleStartLog();
  ResetIop();
  LoadCdvdModule();
  LoadCardImageModule();  // the card-image module is not reloaded after a reset
  // The two file managers are started again because their flags are detected anew after the reset,
  // while the cardimg flag is kept.
  EXPECT_EQ(Started(), (Names{"sio2man", "mcman", "mcserv", "padman", "CDVD Filedriver",
                              "IOX/File_Manager", "IOX/File_Manager_Rpc"}));
}

TEST_F(ModuleLoaderTest, ArgumentBlocksArePassedByteForByte) {
  LoadHddModules();
  LoadHddModules();
  ASSERT_NE(FindStart("hdd_driver"), nullptr);
  // The length of 11 covers the final NUL, which the literal would otherwise hide; the next check
  // shows the same block split at its NULs.
  EXPECT_EQ(FindStart("hdd_driver")->argBlock, std::string("-o\0" "4\0" "-n\0" "20\0", 11));
  EXPECT_EQ(FindStart("hdd_driver")->argv, (Names{"hdd_driver", "-o", "4", "-n", "20"}));
  EXPECT_EQ(FindStart("pfs_driver")->argBlock, std::string("-m\0" "4\0" "-o\0" "10\0" "-n\0" "40\0", 17));
  EXPECT_EQ(Started(), (Names{"Poweroff_Handler", "IOX/File_Manager", "IOX/File_Manager_Rpc", "dev9_driver",
                              "atad_driver", "hdd_driver", "pfs_driver"}));
  // Marking the USB drivers as running keeps LoadNetServices from starting them.
  moduleFlags.usbHost = moduleFlags.usbMass = true;
  ReadIpConfig();
  LoadNetServices();
  ASSERT_NE(FindStart("harbor"), nullptr);
  EXPECT_EQ(FindStart("harbor")->argBlock, std::string("-anonymous"));
  // The harbor block goes out without a NUL, so its size is the ten visible characters.
  EXPECT_EQ(FindStart("harbor")->argBlock.size(), 10u);
  EXPECT_EQ(FindStart("SMAP_driver")->argBlock.size(), 39u);  // the default addresses
  EXPECT_STREQ(statusMessage, netConfigText);
}

TEST_F(ModuleLoaderTest, DriverFilesFallBackToTheBuiltInImage) {
  moduleFlags.usbHost = moduleFlags.usbMass = true;  // mass: itself is served from the boot
  settings.bootPath = "mass:/K.ELF";
  PowerOn();
  // With both marks set, reading a mass: path goes straight to the file and starts no driver of
  // its own.
  moduleFlags.usbHost = moduleFlags.usbMass = true;
  const std::vector<unsigned char> image = MakeIopModuleImage("usbhdfsd");
  temp.Write("console/mass/good.irx", std::string(image.begin(), image.end()));
  const std::vector<unsigned char> unknown = MakeIopModuleImage("no such module");
  temp.Write("console/mass/unknown.irx", std::string(unknown.begin(), unknown.end()));
  // The literal is split because 'E' is a hex digit and would otherwise be taken into the \x7F
  // escape.
  temp.Write("console/mass/garbage.irx", "\x7F" "ELF not a module image");
  const BuiltinModuleImage none = {nullptr, 0};
  // A file that starts gives 2. One that is damaged, unknown or missing, or an empty path, gives 1
  // through the built-in image, and 0 when that image has size 0.
  struct Case {
    const char* path;
    const BuiltinModuleImage* builtin;
    int result;
  } cases[] = {{"mass:/good.irx", &usbMassImage, 2},   {"mass:/garbage.irx", &usbMassImage, 1},
               {"mass:/unknown.irx", &usbMassImage, 1}, {"mass:/missing.irx", &usbMassImage, 1},
               {"", &usbMassImage, 1},                 {"mass:/garbage.irx", &none, 0},
               {"", &none, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(LoadModuleFileOrBuiltin(c.path, *c.builtin), c.result);
  }
}

TEST_F(ModuleLoaderTest, UsbUnitsFollowWhereTheMassDriverCameFrom) {
  // Only the host driver is marked, so the mass driver is really started, here from its built-in
  // image.
  moduleFlags.usbHost = true;
  LoadUsbMassModules();
  EXPECT_EQ(usbMassUnits, 10);
  settings.bootPath = "mass:/K.ELF";
  PowerOn();
  const std::vector<unsigned char> image = MakeIopModuleImage("usbhdfsd");
  temp.Write("console/mass/usbhdfsd.irx", std::string(image.begin(), image.end()));
  // The driver file lies on the very device it serves. Reading it calls LoadUsbMassModules again,
  // which returns at once, and the start from the file gives 2 and thus one unit.
  std::snprintf(CurrentSettings().USBMASS_FILE, kPathSize, "mass:usbhdfsd.irx");
  moduleFlags.usbHost = true;
  LoadUsbMassModules();
  EXPECT_EQ(usbMassUnits, 1);
  EXPECT_TRUE(moduleFlags.usbMass);
}

}  // namespace

namespace {

TEST_F(ModuleLoaderTest, OnlyAKeyMapOfExactly1536BytesReachesTheKeyboardDriver) {
  FakeDevice keyboard("usbkbd");
  ASSERT_EQ(keyboard.Register(), 0);
  settings.bootPath = "mass:/K.ELF";
  // One byte too few, the exact size and one byte too many.
  for (int size : {1535, 1536, 1537}) {
    SCOPED_TRACE(size);
    PowerOn();
    ASSERT_EQ(keyboard.Register(), 0);
    // The device file must exist, if only empty, for startKbd to open it and get as far as the
    // maps.
    keyboard.files["0:dev"] = "";
    moduleFlags.usbHost = moduleFlags.usbMass = true;
    moduleFlags.usbKeyboard = true;  // the fake keyboard device stands in for the driver
    std::string maps;
    // Every byte holds the number of its 256-byte block, so the value logged with an ioctl tells
    // which offset was passed: 768 / 256 = 3, 1024 / 256 = 4, 1280 / 256 = 5.
    for (int i = 0; i < size; ++i) maps.push_back(static_cast<char>(i / 256));
    temp.Write("console/mass/keys.kbd", maps);
    std::snprintf(CurrentSettings().KBDMAP_FILE, kPathSize, "mass:keys.kbd");
    keyboard.log.clear();
    startKbd();
    std::vector<std::string> ioctls;
    for (const auto& entry : keyboard.log)
      if (entry.rfind("ioctl", 0) == 0) ioctls.push_back(entry);
    if (size == 1536) {
      // key maps (bytes 0..767), special keys (768..), control (1024..), alternate (1280..)
      EXPECT_EQ(ioctls, (Names{"ioctl 4 0", "ioctl 7 3", "ioctl 5 4", "ioctl 6 5"}));
    } else {
      EXPECT_TRUE(ioctls.empty());
    }
    // Holds for all three sizes, as a rejected map does not undo the keyboard start.
    EXPECT_TRUE(moduleFlags.keyboardStarted);
  }
  // With the keyboard switched off, startKbd must return before it loads a driver or sets the
  // flag.
  CurrentSettings().USBKBD_USED = 0;
  moduleFlags = ModuleFlags{};
  IopClearModuleStartLog();
  startKbd();
  EXPECT_TRUE(Started().empty());
  EXPECT_FALSE(moduleFlags.keyboardStarted);
}

}  // namespace

namespace {

TEST_F(ModuleLoaderTest, FilesOnAPartitionAreReadThroughTheMountSlots) {
  FakeDevice pfs("pfs");
  ASSERT_EQ(pfs.Register(), 0);
  // Marks the hard-disk modules as loaded, so the fake pfs device is used and no real loader runs.
  moduleFlags.hddModules = true;
  pfs.files["0:x.txt"] = "partition A";
  pfs.files["1:x.txt"] = "partition B";
  // Partition A takes slot 0, which forces B into slot 1. Reading through slot 0 by mistake would
  // return "partition A".
  ASSERT_EQ(MountPartition("hdd0:A"), 0);
  int size = 0;
  unsigned char* data = LoadFileToBuffer("hdd0:/B/x.txt", &size);
  ASSERT_NE(data, nullptr);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(data), size), "partition B");
  delete[] data;
  EXPECT_STREQ(PartitionInSlot(1), "hdd0:B");
  // A failed mount ends the read before any open. The size is still 11 from the read before, so
  // the 0 shows that it is reset on failure too.
  pfs.mountResults["hdd0:GONE"] = -IO_ENOENT;
  EXPECT_EQ(LoadFileToBuffer("hdd0:/GONE/x.txt", &size), nullptr);
  EXPECT_EQ(size, 0);
}

TEST_F(StartupTest, AtLeastOneConfigurationPageIsInUse) {
  // A page count of 0 in the file must be raised to 1; the reset is turned off only to keep the
  // boot short.
  temp.Write("console/mass/APPS/KESTREL.CNF", "CNF_version = 3\r\nMenu_Pages = 0\r\nInit_Reset_IOP = 0\r\n");
  Boot("mass:/APPS/KESTREL.ELF");
  EXPECT_EQ(cnfCount, 1);
}

}  // namespace
