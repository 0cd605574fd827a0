// Listings of every device on the console model: the device root list per mode, the
// MISC list, each lister, the extension filter and the sorted order.
#include "main/browser/listing/file_list.h"

#include <gtest/gtest.h>

#include <sys/time.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "console/clock.h"
#include "main/browser/device_io/device_io.h"
#include "main/browser/listing/device_listers.h"
#include "main/browser/listing/partition_list.h"
#include "main/launch/launch_path.h"
#include "main/platform/fileio.h"
#include "main/platform/filexio.h"
#include "iop/platform/iomanx.h"
#include "main/startup/timer.h"
#include "console/devices/disc_standin.h"
#include "tests/support/console_fixture.h"
#include "tests/support/iso_image.h"

namespace {

// Gives each test a full-size entry array and the helpers to list a path and to put files on a
// card.
struct FileListTest : ConsoleFixture {
  std::vector<FileEntry> list = std::vector<FileEntry>(kFileListSize);

  // The listing state and the partition list are globals that outlive a test, so they are put back
  // to their start values here, after the base fixture's own set-up.
  void SetUp() override {
    ConsoleFixture::SetUp();
    ResetListingState();
    partitionListBuilt = false;
    partitionCount = 0;
  }
  // Returns only the names, but the records stay in list under the same indexes. Tests can
  // therefore check sizes and attributes after the call, until the next call overwrites them.
  std::vector<std::string> List(const char* path, int mode = 0, const char* filter = "*") {
    const int count = BuildFileList(path, filter, list.data(), mode);
    std::vector<std::string> names;
    for (int i = 0; i < count; ++i) names.push_back(list[i].name);
    return names;
  }
  // Returns void because ASSERT_GE leaves the function with a plain return. A failure therefore
  // ends this helper, not the test that called it.
  static void WriteCard(const char* path, const std::string& bytes) {
    const int fd = fioOpen(path, FIO_O_WRONLY | FIO_O_CREAT | FIO_O_TRUNC);
    ASSERT_GE(fd, 0) << path;
    fioWrite(fd, bytes.data(), static_cast<int>(bytes.size()));
    fioClose(fd);
  }
};

using Names = std::vector<std::string>;

// Covers the modes where the root list changes: MISC appears in modes 0 and 1, the host in 0 and
// 10, and mode 11 drops USB storage as well.
TEST_F(FileListTest, RootListPerMode) {
  const Names common = {"mc0:", "mc1:", "hdd0:", "cdfs:"};
  struct Case {
    int mode;
    Names expected;
  } cases[] = {
      {0, {"mc0:", "mc1:", "hdd0:", "cdfs:", "mass:", "host:", "MISC"}},
      {1, {"mc0:", "mc1:", "hdd0:", "cdfs:", "mass:", "MISC"}},
      {7, {"mc0:", "mc1:", "hdd0:", "cdfs:", "mass:"}},
      {10, {"mc0:", "mc1:", "hdd0:", "cdfs:", "mass:", "host:"}},
      {11, common},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    EXPECT_EQ(List("", c.mode), c.expected);
    for (int i = 0; i < static_cast<int>(c.expected.size()); ++i) {
      EXPECT_TRUE(IsFolder(list[i]));
      EXPECT_EQ(list[i].title[0], '\0');
    }
  }
  // With only the second slot mounted, "vmc1:" must appear without "vmc0:", between the host and
  // MISC.
  vmcMounted[1] = 1;
  EXPECT_EQ(List("", 0), (Names{"mc0:", "mc1:", "hdd0:", "cdfs:", "mass:", "host:", "vmc1:", "MISC"}));
  vmcMounted[1] = 0;
}

TEST_F(FileListTest, MassUnitsFoundByTheProbe) {
  Write("mass2/X.ELF", "x");
  Write("mass/Y.ELF", "y");
  StartUsbStorage();
  lastMassDriverStart = 1;  // the built-in driver: ten units may be probed
  // This listing has to come first: the root list probes for units only after an earlier probe has
  // found one, so "mass2:" would be missing from the next expectation.
  EXPECT_EQ(List("mass:/"), (Names{"..", "Y.ELF"}));
  EXPECT_EQ(List("", 0), (Names{"mc0:", "mc1:", "hdd0:", "cdfs:", "mass:", "mass2:", "host:", "MISC"}));
  EXPECT_EQ(List("mass2:/"), (Names{"..", "X.ELF"}));
}

TEST_F(FileListTest, WithoutUnitZeroMassIsNotListed) {
  Write("mass3/X.ELF", "x");
  StartUsbStorage();
  lastMassDriverStart = 1;
  // Unit 0's folder is removed before the storage is started again, which leaves unit 3 as the one
  // with content.
  std::filesystem::remove_all(Folder("mass"));
  ConsoleFixture::StartUsbStorage();
  // Called for its side effect on the listing state; the names are not checked.
  List("mass3:/");
  EXPECT_EQ(List("", 11), (Names{"mc0:", "mc1:", "hdd0:", "cdfs:"}));
  // Once unit 3 has been found, the missing digit of unit 0 takes plain "mass:" off the list.
  EXPECT_EQ(List("", 7), (Names{"mc0:", "mc1:", "hdd0:", "cdfs:", "mass3:"}));
}

// Runs on the virtual clock, so the five seconds pass by advancing it rather than by waiting.
TEST_F(FileListTest, ProbeRunsAtMostEveryFiveSeconds) {
  ConsoleUseVirtualClock(true);
  TimerStart();
  Write("mass/Y.ELF", "y");
  StartUsbStorage();
  usbMassUnits = 10;
  ProbeUsbMassUnits();
  ASSERT_TRUE(listing.multiUnit);
  EXPECT_EQ(listing.massUnitChars[4], 0);
  // Created after the first probe, so only a further probe can discover it.
  std::filesystem::create_directories(Folder("mass4"));
  ConsoleFixture::StartUsbStorage();  // the unit is attached
  ConsoleAdvanceClock(4000);
  ProbeUsbMassUnits();
  EXPECT_EQ(listing.massUnitChars[4], 0);  // too soon
  // 4000 + 1100 = 5100 ms since the successful probe, just past the interval of 5000.
  ConsoleAdvanceClock(1100);
  ProbeUsbMassUnits();
  EXPECT_EQ(listing.massUnitChars[4], '4');
  usbMassUnits = 1;  // a driver from a file: no probing at all
  // Also clears the time of the last probe, so the interval cannot be what keeps the next call
  // from finding a unit.
  listing = ListingState{};
  ProbeUsbMassUnits();
  EXPECT_FALSE(listing.multiUnit);
  ConsoleUseVirtualClock(false);
}

TEST_F(FileListTest, MiscListFromTheUiStrings) {
  // Fifteen names, matching one for one the string numbers in BuildMiscList and in the same order.
  const Names commands = {"PS2Browser", "PS2Disc",  "PS2Net",     "PS2PowerOff",  "HddManager",
                          "TextEditor", "JpgViewer", "Configure", "Load CNF--",   "Load CNF++",
                          "Set CNF_Path", "Load CNF", "ShowFont", "Debug Info", "About KST"};
  Names inFileManager = {".."};
  inFileManager.insert(inFileManager.end(), commands.begin(), commands.end());
  Names inChooser = {"..", "FileBrowser"};
  inChooser.insert(inChooser.end(), commands.begin(), commands.end());
  EXPECT_EQ(List("MISC/", 0), inFileManager);
  EXPECT_EQ(List("MISC/", 1), inChooser);
  // The array still holds the second listing, so this is the "FileBrowser" entry: a command, not a
  // folder.
  EXPECT_FALSE(IsFolder(list[1]));
}

// The entries are made out of order, files before folders and "z" before "A", so the expected
// result cannot come from the order of creation.
TEST_F(FileListTest, MemoryCardFolderSortsFoldersThenProgramsThenNames) {
  ASSERT_EQ(fioMkdir("mc0:/SAVES"), 0);
  WriteCard("mc0:/SAVES/a.ELF", "elf");
  WriteCard("mc0:/SAVES/B.txt", "text");
  ASSERT_EQ(fioMkdir("mc0:/SAVES/z"), 0);
  ASSERT_EQ(fioMkdir("mc0:/SAVES/A"), 0);
  EXPECT_EQ(List("mc0:/SAVES/"), (Names{"..", "A", "z", "a.ELF", "B.txt"}));
  EXPECT_TRUE(listing.sizesValid);
  EXPECT_TRUE(listing.timesValid);
  // Index 4 is "B.txt", whose content "text" is 4 bytes long.
  EXPECT_EQ(list[4].stats.FileSizeByte, 4u);
  EXPECT_EQ(list[0].stats.AttrFile & kAttrFolder, kAttrFolder);
  // No Sort keeps the card's order; the filter keeps folders and the extension.
  listing.sortMode = kSortNone;
  // Only the count and the leading ".." are checked, so the test does not depend on the order in
  // which the card reports its entries.
  const Names unsorted = List("mc0:/SAVES/");
  EXPECT_EQ(unsorted.size(), 5u);
  EXPECT_EQ(unsorted[0], "..");
  listing.sortMode = kSortFilename;
  EXPECT_EQ(List("mc0:/SAVES/", 1, "elf"), (Names{"..", "A", "z", "a.ELF"}));
}

// The pair with an empty filter shows its exact meaning: "x." passes because nothing follows its
// dot, while "x.cnf" does not.
TEST_F(FileListTest, ExtensionFilter) {
  struct Case {
    const char* name;
    const char* filter;
    bool passes;
  } cases[] = {{"BOOT.ELF", "elf", true}, {"boot.elf", "ELF", true}, {"README", "elf", false},
               {"x.elf.txt", "elf", false}, {"x.", "", true},      {"x.cnf", "", false},
               {"KESTREL.CNF", "cnf", true}, {"A.JPG", "jpg", true}};
  for (const Case& c : cases) EXPECT_EQ(HasExtension(c.name, c.filter), c.passes) << c.name << " " << c.filter;
}

TEST_F(FileListTest, PartitionListShowsPfsMainPartitionsUnsorted) {
  LoadHddModules();
  ASSERT_EQ(iomanX_format("hdd0:", nullptr, nullptr, 0), 0);
  // A mix of names that should be listed and names that should not: "PP.GAME.PCB" and "__xyz" must
  // be missing below, while "PP.KEEP" and "__boot" must be there.
  for (const char* name : {"+APPS", "PP.GAME.PCB", "__xyz", "__boot", "PP.KEEP"}) {
    const std::string open = std::string("hdd0:") + name + ",128M";
    const int fd = iomanX_open(open.c_str(), FIO_O_RDWR | FIO_O_CREAT);
    ASSERT_GE(fd, 0) << name;
    iomanX_close(fd);
  }
  // Only "+APPS" gets a file system, as it is the one partition whose content the test uses.
  ASSERT_EQ(iomanX_format("pfs:", "hdd0:+APPS", nullptr, 0), 0);  // a file system to mount
  const Names names = List("hdd0:/");
  // format made __mbr (not PFS) and the system partitions; no sorting.
  EXPECT_EQ(std::count(names.begin(), names.end(), "__mbr"), 0);
  EXPECT_EQ(std::count(names.begin(), names.end(), "PP.GAME.PCB"), 0);
  EXPECT_EQ(std::count(names.begin(), names.end(), "__xyz"), 0);
  // The system partitions format made, then the new ones, in the order the disk holds
  // them (not sorted).
  EXPECT_EQ(names, (Names{"..", "__net", "__system", "__sysconf", "__common", "+APPS", "__boot", "PP.KEEP"}));
  EXPECT_EQ(list[1].stats.AttrFile, kSynthFolderAttr);

  // A folder inside a partition, through a pfs slot.
  const int slot = MountPartition("hdd0:+APPS");
  ASSERT_GE(slot, 0);
  char inner[16];
  // The slot number returned by the mount goes into the device name, so slot 0 gives "pfs0:/GAME".
  std::snprintf(inner, sizeof inner, "pfs%d:/GAME", slot);
  ASSERT_EQ(fileXioMkdir(inner), 0);
  std::snprintf(inner, sizeof inner, "pfs%d:/X.ELF", slot);
  const int fd = fileXioOpen(inner, FIO_O_WRONLY | FIO_O_CREAT, 0666);
  ASSERT_GE(fd, 0);
  fileXioWrite(fd, "12345", 5);
  fileXioClose(fd);
  // The files were written through the slot but are listed through the "hdd0:" path, which must
  // lead to the same folder.
  EXPECT_EQ(List("hdd0:/+APPS/"), (Names{"..", "GAME", "X.ELF"}));
  EXPECT_EQ(list[2].stats.AttrFile, kSynthFileAttr);
  EXPECT_EQ(list[2].stats.FileSizeByte, 5u);
  EXPECT_TRUE(listing.timesValid);
  // A partition that is not there any more lists only "..".
  EXPECT_EQ(List("hdd0:/GONE/"), (Names{".."}));
}

TEST_F(FileListTest, HostYearsCountFrom1900AndProgramList) {
  Write("host/OLD.TXT", "old");
  Write("host/games/G.ELF", "g");
  // The stamp is noon UTC in the middle of the year, so no time zone can shift the expected year.
  struct timeval times[2] = {{1183291200, 0}, {1183291200, 0}};  // 2007-07-01
  ASSERT_EQ(utimes(Folder("host/OLD.TXT").c_str(), times), 0);
  // There is no "elflist.txt" yet, so the real folder is listed. The file written further down
  // switches the same path to the program list.
  EXPECT_EQ(List("host:/"), (Names{"..", "games", "OLD.TXT"}));
  EXPECT_EQ(list[2].stats._Modify.Year, 2007);
  EXPECT_EQ(list[2].stats.FileSizeByte, 3u);
  EXPECT_EQ(List("host:/games/"), (Names{"..", "G.ELF"}));

  // The program list: every line that names a file or folder, the last one also
  // without a line feed; carriage returns dropped; "/" in names.
  Write("host/elflist.txt", "games/G.ELF\r\nMISSING.ELF\n\ngames\nOLD.TXT");
  // "MISSING.ELF" and the blank line give no entry. The rest is sorted as usual: the folder, then
  // the program, then the other file.
  EXPECT_EQ(List("host:/"), (Names{"..", "games", "games/G.ELF", "OLD.TXT"}));
  EXPECT_TRUE(listing.hostProgramList);
  // Entries from the program list come without sizes, so the flag must be false although the
  // earlier listing of this path had them.
  EXPECT_FALSE(listing.sizesValid);
  EXPECT_EQ(list[2].stats.AttrFile, kSynthFileAttr);
  EXPECT_EQ(list[1].stats.AttrFile, kSynthFolderAttr);
  // Inner folders are listed as folders.
  EXPECT_EQ(List("host:/games/"), (Names{"..", "G.ELF"}));
}

TEST_F(FileListTest, BadInputStaysInsideTheList) {
  // A megabyte of program list with no line feed names nothing.
  Write("host/elflist.txt", std::string(1 << 20, 'a'));
  EXPECT_EQ(List("host:/"), (Names{".."}));
  // 5000 entries: the listing stops at 2046 (plus "..").
  for (int i = 0; i < 5000; ++i) Write("mass/BIG/F" + std::to_string(i), "");
  StartUsbStorage();
  // Calls BuildFileList directly because only the count matters: 2046 listed entries plus ".."
  // make 2047, one less than the array holds.
  EXPECT_EQ(BuildFileList("mass:/BIG/", "*", list.data(), 0), kListerRoom + 1);
  // Names of 255 bytes and names with bytes above 127 come through whole.
  const std::string longName(255, 'n');
  const std::string highName = "\xE9t\xE9.ELF";
  Write("mass/ODD/" + longName, "");
  Write("mass/ODD/" + highName, "");
  // The name starting with 0xE9 comes first in spite of its high byte, because programs go before
  // other files.
  EXPECT_EQ(List("mass:/ODD/"), (Names{"..", highName, longName}));
  // The record's name field is full and has no NUL, so the string is built with an explicit length
  // of 32.
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(list[2].stats.EntryName), 32), longName.substr(0, 32));
}

TEST_F(FileListTest, DiscListedOnlyWhenItIsAPlayStationDisc) {
  // The boot file named here is the one created on the next line, which makes the image a
  // PlayStation 2 disc.
  temp.Write("iso/SYSTEM.CNF", "BOOT2 = cdrom0:\\GAME.ELF;1\r\n");
  temp.Write("iso/GAME.ELF", std::string(3000, 'g'));
  temp.Write("iso/DATA/X.BIN", "x");
  ASSERT_TRUE(MakeIsoImage(temp / "iso", temp / "game.iso"));
  ASSERT_EQ(DiscInsert(temp / "game.iso"), 0);
  EXPECT_EQ(List("cdfs:/"), (Names{"..", "DATA", "GAME.ELF", "SYSTEM.CNF"}));
  // Index 2 is "GAME.ELF", written with 3000 bytes; it follows ".." and the folder "DATA".
  EXPECT_EQ(list[2].stats.FileSizeByte, 3000u);
  EXPECT_TRUE(listing.sizesValid);
  EXPECT_FALSE(listing.timesValid);  // the disc gives no times
  EXPECT_EQ(List("cdfs:/DATA/"), (Names{"..", "X.BIN"}));
  // A video DVD (or no disc) lists nothing.
  temp.Write("dvd/VIDEO_TS/VIDEO_TS.IFO", "ifo");
  ASSERT_TRUE(MakeIsoImage(temp / "dvd", temp / "dvd.iso"));
  // Replaces the game disc, so the empty listing also shows that nothing of the earlier one is
  // kept.
  ASSERT_EQ(DiscInsert(temp / "dvd.iso"), 0);
  EXPECT_EQ(List("cdfs:/"), (Names{".."}));
  DiscEject();
  EXPECT_EQ(List("cdfs:/"), (Names{".."}));
}

TEST_F(FileListTest, LaunchingFromTheHostRunsTheBrowsersHostCheck) {
  Write("host/elflist.txt", "X.ELF\n");
  // Confirms that no host check has run yet, so the flags tested below must come from the launch.
  ASSERT_FALSE(listing.hostProbed);
  LaunchPath("host:/MISSING.ELF");
  // The path was given as "host:/MISSING.ELF", but the message shows it without the slash after
  // the colon.
  EXPECT_STREQ(statusMessage, "This file isn't an ELF: host:MISSING.ELF.");
  EXPECT_TRUE(listing.hostProbed);
  // The launch fails, yet the program list it found stays noted in the listing state, without any
  // folder having been listed.
  EXPECT_TRUE(listing.hostProgramList);
  EXPECT_TRUE(moduleFlags.hostDriver);
}

}  // namespace
