#include "main/launch/launch_path.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "console/ee/ee_memory.h"
#include "console/devices/host_folder_device.h"
#include "main/browser/device_io/device_io.h"
#include "main/launch/kst_path.h"
#include "iop/platform/iomanx.h"
#include "main/platform/fileio.h"
#include "main/platform/filexio.h"
#include "main/startup/modules.h"
#include "tests/support/console_fixture.h"
#include "tests/support/elf_builder.h"
#include "tests/support/fake_device.h"

namespace {

struct LaunchPathTest : ConsoleFixture {
  // The base fixture is set up first, then USB storage is started, since many tests launch from
  // mass:.
  void SetUp() override {
    ConsoleFixture::SetUp();
    StartUsbStorage();
  }
  // An executable with one segment, which is what Launch expects to find loaded.
  static std::string Program() { return ElfBuilder::Simple("PROGRAM-CODE", 0x40).Build(); }
  // Writes a file onto a memory card through the file services.
  static void WriteCard(const char* path, const std::string& bytes) {
    const int fd = fioOpen(path, FIO_O_WRONLY | FIO_O_CREAT | FIO_O_TRUNC);
    // A fatal assertion may only stand in a function returning void. It leaves this helper, not
    // the calling test.
    ASSERT_GE(fd, 0) << path;
    fioWrite(fd, bytes.data(), static_cast<int>(bytes.size()));
    fioClose(fd);
  }
  static void MakeCardFolder(const char* path) { fioMkdir(path); }

  // Launches path; the program's argument when one was started, else "" and the message
  // in statusMessage.
  std::string Launch(const char* path) {
    // The last start and the message are both global, so they are cleared to keep an earlier
    // launch from passing for this one.
    ClearProgramStart();
    statusMessage[0] = '\0';
    try {
      LaunchPath(path);
    } catch (const ProgramEnded& ended) {
      // An end for another reason, such as a power-off, gives a text that matches no expected
      // path.
      if (ended.reason != ProgramEnded::Reason::ProgramStarted) return "<ended>";
      const EeProgramStart& start = LastProgramStart();
      // This function returns a string, so it cannot use fatal assertions. The count is only
      // expected, and the test for an empty list guards the access to the first segment.
      EXPECT_EQ(start.segments.size(), 1u) << start.path;
      if (!start.segments.empty()) {
        EXPECT_TRUE(start.segments[0].matchesFile) << start.path;
      }
      return start.arguments.empty() ? "<no argument>" : start.arguments[0];
    }
    // Reached when LaunchPath returned, so no program was started.
    return "";
  }
};

// Each row pairs a path with the argument the program receives. The rows show the slash dropped
// after mass:, the backslashes of host: and the card chosen for mc:. That last row needs the
// program on card 1 only, so card 0 gets its copy after the loop.
TEST_F(LaunchPathTest, StartsProgramsOfEveryFileForm) {
  Write("mass/X.ELF", Program());
  Write("mass/APPS/Y.ELF", Program());
  Write("host/dir/X.ELF", Program());
  MakeCardFolder("mc1:/BOOT");
  WriteCard("mc1:/BOOT/X.ELF", Program());
  const struct {
    const char* path;
    const char* started;
  } cases[] = {
      {"mass0:/X.ELF", "mass0:X.ELF"},
      {"mass:X.ELF", "mass:X.ELF"},
      {"mass:/APPS/Y.ELF", "mass:APPS/Y.ELF"},
      {"host:/dir/X.ELF", "host:dir\\X.ELF"},
      {"host:dir/X.ELF", "host:dir\\X.ELF"},
      {"mc:/BOOT/X.ELF", "mc1:/BOOT/X.ELF"},  // not on the first card: the second
      {"mc1:/BOOT/X.ELF", "mc1:/BOOT/X.ELF"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(Launch(c.path), c.started);
  }
  MakeCardFolder("mc0:/BOOT");
  WriteCard("mc0:/BOOT/X.ELF", Program());
  EXPECT_EQ(Launch("mc:/BOOT/X.ELF"), "mc0:/BOOT/X.ELF");  // the first card comes first
}

// The check's 0 reads as not found and its -1 as not an ELF. A missing file on a known device
// belongs to the second kind, because a failed open also gives -1. For mc: the message names the
// card tried last.
TEST_F(LaunchPathTest, ReportsWhatCannotBeStarted) {
  // At 62 bytes the text is longer than the 52 bytes of a 32-bit ELF header, so it is refused for
  // its contents and not for a short read.
  WriteCard("mc0:/X.ELF", "This is a text file with the name of a program, not a program.");
  ElfBuilder library = ElfBuilder::Simple("LIB");
  library.type = 3;  // a shared object: no executable
  Write("mass/LIB.ELF", library.Build());
  // A size of 0 is refused before anything is read.
  Write("mass/EMPTY.ELF", "");
  const struct {
    const char* path;
    const char* message;
  } cases[] = {
      {"pfs0:/X.ELF", "pfs0:/X.ELF is Not Found."},
      {"xyz:/X.ELF", "xyz:/X.ELF is Not Found."},
      {"vmc0:/X.ELF", "vmc0:/X.ELF is Not Found."},  // no card image mounted
      {"vmc2:/X.ELF", "vmc2:/X.ELF is Not Found."},
      {"mc0:/X.ELF", "This file isn't an ELF: mc0:/X.ELF."},
      {"mc0:/MISSING.ELF", "This file isn't an ELF: mc0:/MISSING.ELF."},
      {"mc:/MISSING.ELF", "This file isn't an ELF: mc1:/MISSING.ELF."},
      {"mass:LIB.ELF", "This file isn't an ELF: mass:LIB.ELF."},
      {"mass:/EMPTY.ELF", "This file isn't an ELF: mass:/EMPTY.ELF."},
      {"host:NONE.ELF", "This file isn't an ELF: host:NONE.ELF."},
      {"rom0:ROMVER", "This file isn't an ELF: rom0:ROMVER."},
      {"hdd0:/+APPS", "hdd0:/+APPS is Not Found."},  // names no file
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(Launch(c.path), "");
    // Launch blanked the message beforehand, so the text compared here comes from this row.
    EXPECT_STREQ(statusMessage, c.message);
  }
}

TEST_F(LaunchPathTest, HardDiskProgramStartsFromPfs0WithItsPartition) {
  moduleFlags.hddModules = true;  // the stand-in partition file system below serves pfs
  FakeDevice pfs("pfs");
  pfs.files["0:dir/X.ELF"] = Program();
  ASSERT_EQ(pfs.Register(), 0);
  // The started program is told host:X.ELF, while fullPath and partition keep the split path:
  // pfs0:/dir/X.ELF on hdd0:+APPS.
  EXPECT_EQ(Launch("hdd0:/+APPS/dir/X.ELF"), "host:X.ELF");
  EXPECT_STREQ(fullPath, "pfs0:/dir/X.ELF");
  EXPECT_STREQ(partition, "hdd0:+APPS");
  // The check mounted the partition in slot 0; the hand-over mounts it read-only there.
  std::vector<std::string> mounts;
  for (const std::string& entry : pfs.log)
    if (entry.rfind("mount ", 0) == 0) mounts.push_back(entry);
  // The last number of an entry is the mount mode, 0 for the check and 1 for the read-only
  // hand-over. Looking only at the first and last entry leaves open what is mounted in between.
  EXPECT_EQ(mounts.front(), "mount pfs0: hdd0:+APPS 0");
  EXPECT_EQ(mounts.back(), "mount pfs0: hdd0:+APPS 1");
}

TEST_F(LaunchPathTest, HardDiskProgramOnTheModelsDisk) {
  // The whole road: partition driver, partition file system, host redirection, loader,
  // and the external command handed a temporary copy of the file inside the partition.
  settings.externalRunner = "true";
  PowerOn();
  LoadHddModules();
  // The order is fixed: the disk is formatted, the partition created and closed, its file system
  // made, and only then can it be mounted and filled.
  ASSERT_EQ(iomanX_format("hdd0:", nullptr, nullptr, 0), 0);
  const int partitionFd = iomanX_open("hdd0:+APPS,128M", FIO_O_RDWR | FIO_O_CREAT);
  ASSERT_GE(partitionFd, 0);
  iomanX_close(partitionFd);
  ASSERT_EQ(fileXioFormat("pfs:", "hdd0:+APPS", nullptr, 0), 0);
  ASSERT_EQ(fileXioMount("pfs0:", "hdd0:+APPS", 0), 0);
  ASSERT_EQ(fileXioMkdir("pfs0:/dir"), 0);
  const std::string program = Program();
  const int fd = fileXioOpen("pfs0:/dir/X.ELF", FIO_O_WRONLY | FIO_O_CREAT | FIO_O_TRUNC);
  ASSERT_GE(fd, 0);
  fileXioWrite(fd, program.data(), static_cast<int>(program.size()));
  fileXioClose(fd);
  // Unmounted again so that the launch has to mount the partition itself.
  fileXioUmount("pfs0:");
  EXPECT_EQ(Launch("hdd0:/+APPS/dir/X.ELF"), "host:X.ELF");
  EXPECT_STREQ(partition, "hdd0:+APPS");
  const std::string& hostFile = LastProgramStart().hostFile;
  // rfind with position 0 gives 0 only when the path begins with the folder, so any other result
  // means that the copy lies elsewhere.
  EXPECT_NE(hostFile.rfind(settings.folder, 0), 0u) << hostFile;  // not the disk's own folder
  EXPECT_NE(hostFile.find("kestrel-started-"), std::string::npos) << hostFile;
  // The last six characters are "/X.ELF", so the temporary copy keeps the program's file name.
  EXPECT_EQ(hostFile.substr(hostFile.size() - 6), "/X.ELF") << hostFile;
  struct stat info;
  EXPECT_NE(stat(hostFile.c_str(), &info), 0) << "the copy is removed after the run";
  // The command "true" does nothing and exits with 0, which arrives here as the runner's status.
  EXPECT_EQ(LastProgramStart().runnerStatus, 0);
}

// Calls StartProgram directly, because through LaunchPath the same mount error would already stop
// the check. The emptied key path is a probe: it can only hold its command again if the settings
// were read anew.
TEST_F(LaunchPathTest, AFailedHandOverReturnsToTheMenu) {
  FakeDevice pfs("pfs");
  ASSERT_EQ(pfs.Register(), 0);
  pfs.mountResults["hdd0:+APPS"] = -IO_EIO;  // the partition cannot be mounted
  CurrentSettings().LK_Path[kKeyCircle][0] = '\0';
  std::snprintf(statusMessage, sizeof statusMessage, "before");
  StartProgram("pfs0:/dir/X.ELF", "hdd0:+APPS");
  EXPECT_TRUE(LastProgramStart().path.empty());
  EXPECT_STREQ(statusMessage, "before");  // no message for the mount
  EXPECT_STREQ(CurrentSettings().LK_Path[kKeyCircle], "MISC/FileBrowser");  // settings read again
  EXPECT_TRUE(moduleFlags.keyboardStarted);
}

// The file exists from the beginning, but the first launch is refused because the mounted flag is
// not set. With the flag set by hand the same path starts, unchanged and with its slash.
TEST_F(LaunchPathTest, CardImageProgramsNeedTheirUnitMounted) {
  // A stand-in for the card-image device: unit 0 served from a folder. The loader reads
  // vmc programs itself, through the extended file services.
  HostFolderDevice vmc;
  vmc.name = "vmc";
  vmc.unitFolders = {Folder("vmcimage"), ""};
  Write("vmcimage/X.ELF", Program());
  ASSERT_EQ(AddHostFolderDevice(vmc), 0);
  EXPECT_EQ(Launch("vmc0:/X.ELF"), "");
  EXPECT_STREQ(statusMessage, "vmc0:/X.ELF is Not Found.");  // not mounted by the browser
  vmcMounted[0] = 1;
  EXPECT_EQ(Launch("vmc0:/X.ELF"), "vmc0:/X.ELF");
  // The flag is global and would otherwise carry over into later tests.
  vmcMounted[0] = 0;
}

// The launch directory already ends in APPS/ and the path adds another, so the program lies in
// mass/APPS/APPS.
TEST_F(LaunchPathTest, KstPathsResolveOrStaySilent) {
  KestrelDir[0] = '\0';
  std::snprintf(KestrelDir, sizeof KestrelDir, "mass:APPS/");
  Write("mass/APPS/APPS/X.ELF", Program());
  EXPECT_EQ(Launch("KST:/APPS/X.ELF"), "mass:APPS/APPS/X.ELF");
  std::snprintf(statusMessage, sizeof statusMessage, "unchanged");
  // Called directly, as Launch would blank the message that has to stay.
  LaunchPath("KST:/NOWHERE.ELF");
  EXPECT_STREQ(statusMessage, "unchanged");
}

// These commands end the run, so the reason for the end shows which one was taken. An unknown name
// matches no command and no device prefix, and is reported as not found.
TEST_F(LaunchPathTest, CommandsMatchIgnoringCase) {
  for (const char* path : {"MISC/PS2Browser", "misc/ps2browser", "Misc/PS2BROWSER"}) {
    SCOPED_TRACE(path);
    EXPECT_EQ(RunToEnd([&] { LaunchPath(path); }), ProgramEnded::Reason::ExitedToBrowser);
  }
  EXPECT_EQ(RunToEnd([] { LaunchPath("misc/ps2poweroff"); }), ProgramEnded::Reason::PoweredOff);
  LaunchPath("MISC/NoSuchCommand");
  EXPECT_STREQ(statusMessage, "MISC/NoSuchCommand is Not Found.");
}

// Covers the three answers. hdd0:/PART gives 0 before any mount, since no slash follows the name,
// while a missing file on mass: is a handled form and gives -1.
TEST_F(LaunchPathTest, ElfCheckTellsFormsItDoesNotHandle) {
  Write("mass/X.ELF", Program());
  EXPECT_EQ(CheckElfHeader("mass:/X.ELF"), 1);
  EXPECT_EQ(CheckElfHeader("mass0:/X.ELF"), 1);
  EXPECT_EQ(CheckElfHeader("pfs0:/X.ELF"), 0);
  EXPECT_EQ(CheckElfHeader("hdd0:/PART"), 0);
  EXPECT_EQ(CheckElfHeader("MISC/FileBrowser"), 0);
  EXPECT_EQ(CheckElfHeader("mass:/NONE.ELF"), -1);
}

}  // namespace
