/*
 * Checks the configuration format from single lines up to whole pages. Two tests call the
 * tokenizer and the number conversions directly; the others use ConfigFileTest, which puts a host
 * folder behind mass:, points KestrelDir at mass:cfg/ and then looks at the settings, the message
 * and the stored bytes after a read or write. Settings, PathPad and KestrelDir are globals, so one
 * step's read or folder change shapes what the next step sees. Memory cards and FakeDevice supply
 * the fall-back folders, failed mounts and short writes.
 */
#include "main/config/config_file.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "console/devices/host_folder_device.h"
#include "main/platform/fileio.h"
#include "main/config/config_pages.h"
#include "main/config/settings.h"
#include "tests/support/console_fixture.h"
#include "tests/support/fake_device.h"

namespace {

using Entries = std::vector<std::pair<std::string, std::string>>;

// Takes its own copy because NextConfigEntry writes terminators into the text. The results are
// copied into strings, since name and value point into a buffer that ends with this call.
Entries Tokenize(std::string text) {
  text.push_back('\0');
  Entries entries;
  char* cursor = text.data();
  char* name = nullptr;
  char* value = nullptr;
  while (NextConfigEntry(&cursor, &name, &value)) entries.emplace_back(name, value);
  return entries;
}

// Blanks before a value are dropped but those after it stay, so "c =  three  " gives "three  ".
// Comment lines are skipped, while a line without '=' ends the whole parse. "empty =" gives an
// empty value only when a line break follows; with the NUL right there it gives no entry.
TEST(NextConfigEntry, FollowsTheLineSyntax) {
  struct Case {
    const char* text;
    Entries entries;
  } cases[] = {
      {"", {}},
      {"a = 1\r\nb=2\n\n\r\n  c =  three  \r\n", {{"a", "1"}, {"b", "2"}, {"c", "three  "}}},
      {"# comment\n; also\n1digits\n@at\nname = v", {{"name", "v"}}},
      {"Menu_Title =   in  ner  \n", {{"Menu_Title", "in  ner  "}}},
      {"empty =\r\nnext = x", {{"empty", ""}, {"next", "x"}}},
      {"x1_y = a\nno equals here\nlater = b", {{"x1_y", "a"}}},  // a broken line ends it
      {"name", {}},
      {"name =", {}},                     // NUL right after the blanks
      {"a = 1\nname\t\t= 2\n", {{"a", "1"}, {"name", "2"}}},
      {"n-m = 1", {}},                    // the name ends at '-', no '=' follows
      {"\xE9t\xE9 = caf\xE9", {{"\xE9t\xE9", "caf\xE9"}}},  // bytes above 127 start names
      {"[x] = 1", {{"[x]", "1"}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(Tokenize(c.text), c.entries);
  }
}

// Out-of-range decimals stop at the int limits instead of wrapping. The lower limit is spelled
// -2147483647 - 1 because 2147483648 does not fit an int before the minus is applied.
TEST(ConfigNumbers, ConvertAsFarAsTheyGo) {
  EXPECT_EQ(ConfigDecimal("42xyz"), 42);
  EXPECT_EQ(ConfigDecimal("-7"), -7);
  EXPECT_EQ(ConfigDecimal("+3"), 3);
  EXPECT_EQ(ConfigDecimal("abc"), 0);
  EXPECT_EQ(ConfigDecimal("99999999999999999999"), 2147483647);
  EXPECT_EQ(ConfigDecimal("-99999999999999999999"), -2147483647 - 1);
  EXPECT_EQ(ConfigHex("0000FF"), 0xFFu);
  // The two leading zeros are taken, then 'f' stops the conversion, so the result is 0 and not
  // 0xFF00.
  EXPECT_EQ(ConfigHex("00ff00"), 0u);  // lower-case digits end the number at once
  EXPECT_EQ(ConfigHex("80808080"), 0x80808080u);
  EXPECT_EQ(ConfigHex(""), 0u);
}

struct ConfigFileTest : ConsoleFixture {
  char message[kConfigMessageSize] = {};

  // The base fixture must be up before the device is added. KestrelDir names cfg/, but that folder
  // appears only once a test writes a file into it.
  void SetUp() override {
    ConsoleFixture::SetUp();
    HostFolderDevice mass;
    mass.name = "mass";
    mass.unitFolders = {Folder("mass")};
    ASSERT_EQ(AddHostFolderDevice(mass), 0);
    moduleFlags.usbHost = moduleFlags.usbMass = true;
    std::snprintf(KestrelDir, kPathSize, "mass:cfg/");
  }
  // Writes on the host side of mass:, creating missing folders on the way, so a test can place a
  // file without going through the code it checks.
  void WriteFile(const std::string& relative, const std::string& bytes) {
    temp.Write("console/mass/" + relative, bytes);
  }
  // Replaces the whole file on each call and passes the bytes with their length, so content may
  // hold NUL bytes.
  int Read(const std::string& content) {
    WriteFile("cfg/KESTREL.CNF", content);
    return ReadConfigFile(message, "KESTREL.CNF");
  }
};

// An empty file counts as loaded, unlike one whose first entry is something other than a version.
TEST_F(ConfigFileTest, EmptyOrVersionOnlyFilesGiveTheDefaults) {
  ResetSettings();
  Settings defaults = CurrentSettings();
  defaults.JpgView_Timer = 5;  // the corrections after a read
  defaults.JpgView_Trans = 2;
  for (const char* content : {"", "CNF_version = 3\r\n"}) {
    ASSERT_EQ(Read(content), 0);
    EXPECT_STREQ(message, "Loaded Config (mass:cfg/KESTREL.CNF)");
    // Compares every byte of the struct, including those behind the terminators of text fields, so
    // leftovers from an earlier read would show up here.
    EXPECT_EQ(std::memcmp(&CurrentSettings(), &defaults, sizeof defaults), 0);
  }
  EXPECT_STREQ(CurrentSettings().LK_Path[kKeyCircle], "MISC/FileBrowser");
  EXPECT_STREQ(CurrentSettings().LK_Path[kKeyTriangle], "MISC/About KST");
  EXPECT_STREQ(CurrentSettings().Misc_PS2Disc, "MISC/PS2Disc");
}

// One file covers repeated keys, cut values, an index out of range, an unknown key and a broken
// line. The read still returns 0, because a broken line ends the parse without failing it.
TEST_F(ConfigFileTest, EntriesAreAppliedByTheirKeys) {
  const std::string longTitle(60, 'T');
  ASSERT_EQ(Read("CNF_version = 3\r\n"
                 "LK_Circle_E1 = mc0:/A.ELF\r\n"
                 "LK_Circle_E2 = mc0:/B.ELF\r\n"
                 "LK_Select_E3 = mass:C.ELF\r\n"
                 "Menu_Title =  My  menu  " + longTitle + "\r\n"
                 "GUI_Col_1_ABGR = 0000FF\r\n"
                 "GUI_Col_2_ABGR = 00ff00\r\n"
                 "PathPad[07] = mc0:/SAVES/\r\n"
                 "PathPad[30] = ignored\r\n"
                 "LK_Cross_Title = " + std::string(100, 'x') + "\r\n"
                 "Misc = EXTRA/\r\n"
                 "Misc_PS2Disc = Disc\r\n"
                 "LK_auto_Timer = 3\r\n"
                 "JpgView_Trans = 9\r\n"
                 "Unknown_Key = whatever\r\n"
                 "broken line\r\n"
                 "Init_Delay = 9\r\n"),
            0);
  const Settings& s = CurrentSettings();
  EXPECT_STREQ(s.LK_Path[kKeyCircle], "mc0:/B.ELF");  // the last line for a key wins
  EXPECT_STREQ(s.LK_Path[kKeySelect], "mass:C.ELF");
  EXPECT_EQ(s.LK_Set[kKeySelect], 1);
  // "My  menu  " is 10 characters, so the 40 that fit hold it and 30 of the 60 T's.
  EXPECT_EQ(std::string(s.Menu_Title), ("My  menu  " + longTitle).substr(0, 40));
  EXPECT_EQ(s.GUI_Col[0], 0xFFu);
  EXPECT_EQ(s.GUI_Col[1], 0u);
  EXPECT_STREQ(PathPad[7], "mc0:/SAVES/");
  EXPECT_EQ(std::string(s.LK_Title[kKeyCross]), std::string(71, 'x'));
  // The Misc prefix is joined to the value at the moment its own line is read, so only Misc_ lines
  // after "Misc = EXTRA/" get the new folder.
  EXPECT_STREQ(s.Misc_PS2Disc, "EXTRA/Disc");
  EXPECT_STREQ(s.Misc_FileBrowser, "MISC/FileBrowser");  // built before Misc changed
  EXPECT_EQ(s.LK_auto_Timer, 3);
  // The 9 from the file is not kept; the correction after the read puts 2 in its place.
  EXPECT_EQ(s.JpgView_Trans, 2);
  EXPECT_EQ(s.Init_Delay, 0);  // after the broken line nothing is read
}

TEST_F(ConfigFileTest, AFileNotStartingWithANonZeroVersionFails) {
  for (const char* content : {"LK_auto_Timer = 3\r\nCNF_version = 3\r\n", "CNF_version = 0\r\nLK_auto_Timer = 3\r\n",
                              "CNF_version = 0\r\n"}) {
    EXPECT_EQ(Read(content), -1);
    EXPECT_STREQ(message, "Failed To Load KESTREL.CNF");
    // 10 is the default: neither the timer line before the version nor the one after a zero
    // version was applied.
    EXPECT_EQ(CurrentSettings().LK_auto_Timer, 10);
  }
}

// KESTREL3.CNF is absent, so KSTRELX3.CNF is read in its place. For KESTREL4.CNF neither name
// exists and the read fails.
TEST_F(ConfigFileTest, FallsBackToTheOlderFileName) {
  WriteFile("cfg/KSTRELX3.CNF", "CNF_version = 3\nLK_auto_Timer = 7\n");
  ASSERT_EQ(ReadConfigFile(message, "KESTREL3.CNF"), 0);
  EXPECT_EQ(CurrentSettings().LK_auto_Timer, 7);
  EXPECT_STREQ(message, "Loaded Config (mass:cfg/KESTREL3.CNF)");  // the first path tried
  EXPECT_EQ(ReadConfigFile(message, "KESTREL4.CNF"), -1);
  EXPECT_STREQ(message, "Failed To Load KESTREL4.CNF");
}

// Picks values that a careless writer or reader would alter: double and trailing blanks in titles,
// a colour using all eight hex digits, a timer of 0, and the first and last PathPad entries.
TEST_F(ConfigFileTest, WritingThenReadingGivesTheSameSettings) {
  ResetSettings();
  Settings& s = CurrentSettings();
  std::snprintf(s.LK_Path[kKeyAuto], kPathSize, "mass:AUTO.ELF");
  std::snprintf(s.LK_Path[kKeyEsr], kPathSize, "mc0:/ESR.ELF");
  s.LK_Set[kKeyEsr] = 1;
  std::snprintf(s.LK_Title[kKeyAuto], kTitleSize, "Automatic  entry ");
  std::snprintf(s.Menu_Title, kMenuTitleSize, "Title with  blanks ");
  s.GUI_Col[2] = 0x12ABCDEF;
  s.LK_auto_Timer = 0;
  s.Init_Delay = 3;
  s.JpgView_Timer = 8;
  s.JpgView_Trans = 3;
  s.SKIN_Brightness = 77;
  s.FB_NoIcons = 1;
  std::snprintf(s.FONT_FILE, kPathSize, "KST:/font.fnt");
  std::snprintf(PathPad[0], kPathSize, "mc0:/");
  std::snprintf(PathPad[29], kPathSize, "mass:deep/folder/");
  Settings written = s;
  // Keys auto to Start are always written, so after reading they all count as set.
  for (int key = kKeyAuto; key <= kKeyStart; ++key) written.LK_Set[key] = 1;
  // PathPad lies outside Settings, so comparing the struct would not notice a lost path.
  char pad[kPathPadCount][kPathSize];
  std::memcpy(pad, PathPad, sizeof pad);

  WriteConfigFile(message, "KESTREL.CNF");
  EXPECT_STREQ(message, "Failed To Save KESTREL.CNF") << "the folder cfg/ does not exist yet";
  // Only the folder matters: creating any file in cfg/ makes it exist, and the same save then
  // succeeds.
  temp.Write("console/mass/cfg/placeholder", "");
  WriteConfigFile(message, "KESTREL.CNF");
  EXPECT_STREQ(message, "Saved Config (mass:cfg/KESTREL.CNF)");

  ASSERT_EQ(ReadConfigFile(message, "KESTREL.CNF"), 0);
  EXPECT_EQ(std::memcmp(&CurrentSettings(), &written, sizeof written), 0);
  EXPECT_EQ(std::memcmp(PathPad, pad, sizeof pad), 0);
}

TEST_F(ConfigFileTest, WrittenTextHasTheFixedLinesAndOptionalKeys) {
  ResetSettings();
  CurrentSettings().LK_Set[kKeyEsr] = 1;
  const std::string text = FormatConfigText();
  // Searching backwards from position 0 can only match at the start, so this fixes the first three
  // lines and their order.
  EXPECT_EQ(text.rfind("CNF_version = 3\r\nLK_auto_E1 = \r\nLK_Circle_E1 = MISC/FileBrowser\r\n", 0), 0u);
  EXPECT_NE(text.find("\r\nLK_Start_E1 = \r\n"), std::string::npos);
  EXPECT_EQ(text.find("LK_Select_E1"), std::string::npos);  // not set by a file
  EXPECT_NE(text.find("\r\nLK_ESR_E1 = \r\n"), std::string::npos);
  // The setting itself holds "MISC/PS2Disc"; the folder is taken off on writing, since reading
  // puts Misc in front again.
  EXPECT_NE(text.find("\r\nMisc = MISC/\r\nMisc_PS2Disc = PS2Disc\r\n"), std::string::npos);
  EXPECT_NE(text.find("\r\nMisc_About_KST = About KST\r\nGUI_Col_1_ABGR = 00808080\r\n"), std::string::npos);
  EXPECT_NE(text.find("\r\nShow_Menu = 1\r\nLK_auto_Timer = 10\r\n"), std::string::npos);
  EXPECT_NE(text.find("\r\nFB_NoIcons = 0\r\nPathPad_Lock = 0\r\n"), std::string::npos);
  EXPECT_EQ(text.find("\r\n\r\n"), std::string::npos);
  size_t lines = 0;
  // Stepping by 2 moves past the CR LF just found. The expected sum is 76, of which 18 are the GUI
  // block.
  for (size_t at = text.find("\r\n"); at != std::string::npos; at = text.find("\r\n", at + 2)) ++lines;
  EXPECT_EQ(lines, 1u + 13 + 17 + 18 + 26 + 1);
}

TEST_F(ConfigFileTest, NoCardAndAnUnwritableLaunchFolderFailTheSave) {
  std::remove((temp / "console/mc0.ps2").c_str());
  std::remove((temp / "console/mc1.ps2").c_str());
  // The card images are gone, and the power-on makes the console start without them, so neither
  // the launch folder nor a fall-back card can take the file.
  PowerOn();
  std::snprintf(KestrelDir, kPathSize, "mc0:/BOOT/");
  WriteConfigFile(message, "KESTREL.CNF");
  EXPECT_STREQ(message, "Failed To Save KESTREL.CNF");
}

// The inputs aim at the edges of the parser: values and names far longer than any field, a last
// line ended only by the NUL, and a NUL in the middle of the file.
TEST_F(ConfigFileTest, HostileContentIsParsedSafely) {
  std::string binary;
  for (int i = 0; i < 4096; ++i) binary.push_back(static_cast<char>((i * 131) & 0xFF));
  const std::string hugeLine = "CNF_version = 3\nMenu_Title = " + std::string(100000, 'v') + "\n" +
                               "LANG_FILE = " + std::string(5000, 'p') + "\nPathPad[5] = " +
                               std::string(3000, 'q') + "\n" + "LK_auto_E1 = " + std::string(2000, 'a');
  const std::string noNewline = "CNF_version = 3\nLK_auto_Timer = 4";
  const std::string embeddedNul = std::string("CNF_version = 3\nLK_auto_Timer = 6\n\0Init_Delay = 8\n", 47);
  const std::string longName = "CNF_version = 3\n" + std::string(50000, 'N') + " = 1\n";
  for (const std::string& content : {binary, hugeLine, noNewline, embeddedNul, longName}) Read(content);
  // Each ran without a fault; the last good ones show the values were cut or taken.
  Read(hugeLine);
  const Settings& s = CurrentSettings();
  // 100000 characters are cut to 40 here, and paths of 5000, 3000 and 2000 characters to 1024
  // each.
  EXPECT_EQ(std::strlen(s.Menu_Title), 40u);
  EXPECT_EQ(std::strlen(s.LANG_FILE), 1024u);
  EXPECT_EQ(std::strlen(PathPad[5]), 1024u);
  EXPECT_EQ(std::strlen(s.LK_Path[kKeyAuto]), 1024u);
  Read(noNewline);
  EXPECT_EQ(CurrentSettings().LK_auto_Timer, 4);
  Read(embeddedNul);
  EXPECT_EQ(CurrentSettings().LK_auto_Timer, 6);
  EXPECT_EQ(CurrentSettings().Init_Delay, 0);
}

TEST_F(ConfigFileTest, PagesCycleThroughTheConfiguredCount) {
  cnfCount = 3;
  WriteFile("cfg/KESTREL.CNF", "CNF_version = 3\nLK_auto_Timer = 1\n");
  WriteFile("cfg/KESTREL1.CNF", "CNF_version = 3\nLK_auto_Timer = 2\n");
  WriteFile("cfg/KESTREL2.CNF", "CNF_version = 3\nLK_auto_Timer = 3\n");
  // With three pages the index goes 0, 1, 2, 0, 1, and each file's timer is its index plus one.
  // Going back from page 0 wraps to page 2.
  const int expected[] = {2, 3, 1, 2};
  for (int timer : expected) {
    LoadNextConfig();
    EXPECT_EQ(CurrentSettings().LK_auto_Timer, timer);
  }
  LoadPreviousConfig();
  EXPECT_EQ(cnfIndex, 0);
  EXPECT_STREQ(cnfFileName, "KESTREL.CNF");
  LoadPreviousConfig();
  EXPECT_EQ(cnfIndex, 2);
  EXPECT_STREQ(statusMessage, "Loaded Config (mass:cfg/KESTREL2.CNF)");
}

TEST_F(ConfigFileTest, SetCnfPathKeepsTheFolderAndReportsValidity) {
  temp.Write("console/mass/conf/KESTREL.CNF", "CNF_version = 3\n");
  SetCnfPathFromChoice("mass:conf/KESTREL.CNF");
  EXPECT_STREQ(CurrentSettings().CNF_Path, "mass:conf/");
  EXPECT_STREQ(KestrelDir, "mass:conf/");
  EXPECT_STREQ(statusMessage, "Valid CNF Path = \"mass:conf/\"");
  // The folder does not exist, so CNF_Path takes the new text but KestrelDir keeps the last valid
  // folder.
  SetCnfPathFromChoice("KST:/gone/KESTREL.CNF");
  EXPECT_STREQ(KestrelDir, "mass:conf/");
  EXPECT_STREQ(statusMessage, "Bogus CNF Path = \"KST:/gone/\"");
}

}  // namespace

namespace {

// Goes through the console's file calls because a card is an image file, not a host folder. A
// failed assertion leaves only this helper, and the calling test runs on.
void WriteOnCard(const char* path, const std::string& bytes) {
  const int fd = fioOpen(path, FIO_O_WRONLY | FIO_O_CREAT | FIO_O_TRUNC);
  ASSERT_GE(fd, 0) << path;
  ASSERT_EQ(fioWrite(fd, bytes.data(), static_cast<int>(bytes.size())), static_cast<int>(bytes.size()));
  fioClose(fd);
}

// The folder is found on the launch card itself. KestrelDir moves there, while the message still
// names the first path tried.
TEST_F(ConfigFileTest, AConfigurationInACardsSysConfFolderIsFoundAndBecomesTheLaunchDirectory) {
  ASSERT_EQ(fioMkdir("mc1:/SYS-CONF"), 0);
  WriteOnCard("mc1:/SYS-CONF/KESTREL.CNF", "CNF_version = 3\r\nLK_auto_Timer = 2\r\n");
  std::snprintf(KestrelDir, kPathSize, "mc1:/BOOT/");
  ASSERT_EQ(ReadConfigFile(message, "KESTREL.CNF"), 0);
  EXPECT_EQ(CurrentSettings().LK_auto_Timer, 2);
  EXPECT_STREQ(KestrelDir, "mc1:/SYS-CONF/");
  EXPECT_STREQ(message, "Loaded Config (mc1:/BOOT/KESTREL.CNF)");
}

TEST_F(ConfigFileTest, AFailedReadFromACardsSysConfFolderLeavesTheLaunchDirectory) {
  ASSERT_EQ(fioMkdir("mc0:/SYS-CONF"), 0);
  WriteOnCard("mc0:/SYS-CONF/KESTREL.CNF", "LK_auto_Timer = 2\r\n");  // no version first
  std::snprintf(KestrelDir, kPathSize, "mc0:/BOOT/");
  // The file is found but fails to parse, so KestrelDir must change only after a successful read.
  EXPECT_EQ(ReadConfigFile(message, "KESTREL.CNF"), -1);
  EXPECT_STREQ(message, "Failed To Load KESTREL.CNF");
  EXPECT_STREQ(KestrelDir, "mc0:/BOOT/");
}

TEST_F(ConfigFileTest, ANewFileIsSavedIntoTheSysConfFolderOfTheLaunchCard) {
  ASSERT_EQ(fioMkdir("mc0:/SYS-CONF"), 0);
  std::snprintf(KestrelDir, kPathSize, "mass:cfg/");
  WriteConfigFile(message, "KESTREL.CNF");  // no file in the launch folder: first formatted card
  EXPECT_STREQ(message, "Saved Config (mc0:/SYS-CONF/KESTREL.CNF)");
  std::snprintf(KestrelDir, kPathSize, "mc0:/SYS-CONF/");
  ASSERT_EQ(ReadConfigFile(message, "KESTREL.CNF"), 0);
  // The launch card offers no SYS-CONF folder, so the save moves on to card 0, which has one.
  std::snprintf(KestrelDir, kPathSize, "mc1:/BOOT/");  // card 1 has no SYS-CONF folder
  WriteConfigFile(message, "KESTREL.CNF");
  EXPECT_STREQ(message, "Saved Config (mc0:/SYS-CONF/KESTREL.CNF)");
}

}  // namespace

namespace {

TEST_F(ConfigFileTest, AShortWriteLeavesThePreviousFileAsItWas) {
  FakeDevice device("cfgdev");
  ASSERT_EQ(device.Register(), 0);
  // The previous file carries bytes behind a NUL; all of them come back.
  const std::string previous = std::string("CNF_version = 3\r\nLK_auto_Timer = 4\r\n\0kept tail", 46);
  device.files["0:KESTREL.CNF"] = previous;
  std::snprintf(KestrelDir, kPathSize, "cfgdev:");
  // Affects one write only: the second save below goes through without resetting it.
  device.shortWrite = 10;
  WriteConfigFile(message, "KESTREL.CNF");
  EXPECT_STREQ(message, "Failed writing (KESTREL.CNF)");
  // The text before the NUL is 36 bytes, then come the NUL and 9 more, 46 in all. Restoring by
  // string length would lose the last 10.
  EXPECT_EQ(device.files["0:KESTREL.CNF"], previous);

  WriteConfigFile(message, "KESTREL.CNF");
  EXPECT_STREQ(message, "Saved Config (cfgdev:KESTREL.CNF)");
  EXPECT_EQ(device.files["0:KESTREL.CNF"], FormatConfigText());
}

}  // namespace

namespace {

// A partition that cannot be mounted is neither read, written nor taken as the
// configuration folder, while another partition sits in pfs0:.
TEST_F(ConfigFileTest, APathOnAPartitionThatCannotBeMountedIsNotFoundNorWritable) {
  FakeDevice pfs("pfs");
  ASSERT_EQ(pfs.Register(), 0);
  moduleFlags.hddModules = true;
  ASSERT_EQ(MountPartition("hdd0:__common"), 0);
  // This file is visible through pfs0: while __common is mounted. Code that ignored the failed
  // mount of GONE would read its timer of 7 or overwrite it.
  pfs.files["0:KESTREL.CNF"] = "CNF_version = 3\r\nLK_auto_Timer = 7\r\n";
  pfs.mountResults["hdd0:GONE"] = -IO_ENOENT;

  std::snprintf(KestrelDir, kPathSize, "hdd0:/GONE/");
  EXPECT_EQ(ReadConfigFile(message, "KESTREL.CNF"), -1);
  EXPECT_NE(CurrentSettings().LK_auto_Timer, 7);
  std::snprintf(KestrelDir, kPathSize, "hdd0:/GONE/");
  WriteConfigFile(message, "KESTREL.CNF");
  EXPECT_STREQ(message, "Failed To Save KESTREL.CNF");
  EXPECT_EQ(pfs.files["0:KESTREL.CNF"], "CNF_version = 3\r\nLK_auto_Timer = 7\r\n");
  EXPECT_EQ(ReadWholeFile("hdd0:/GONE/KESTREL.CNF"), nullptr);

  std::snprintf(KestrelDir, kPathSize, "mass:cfg/");
  SetCnfPathFromChoice("hdd0:/GONE/KESTREL.CNF");
  EXPECT_STREQ(KestrelDir, "mass:cfg/");
  EXPECT_STREQ(statusMessage, "Bogus CNF Path = \"hdd0:/GONE/\"");
}

}  // namespace

namespace {

// Fills a card up to the last cluster with one file.
void FillCard(const char* path) {
  const int fd = fioOpen(path, FIO_O_WRONLY | FIO_O_CREAT | FIO_O_TRUNC);
  ASSERT_GE(fd, 0);
  const std::string chunk(65536, 'f');
  // Each size is written until it no longer fits, then halved, so the smaller chunks use up the
  // space the larger ones left, down to 1024 bytes.
  for (int size = 65536; size >= 1024; size /= 2)
    while (fioWrite(fd, chunk.data(), size) == size) {
    }
  fioClose(fd);
}

TEST_F(ConfigFileTest, AShortWriteToTheFallBackTargetLeavesItsPreviousFile) {
  ASSERT_EQ(fioMkdir("mc0:/SYS-CONF"), 0);
  const std::string previous = "CNF_version = 3\r\nLK_auto_Timer = 4\r\n";
  WriteOnCard("mc0:/SYS-CONF/KESTREL.CNF", previous);
  // The card is filled after the small previous file is stored, so the much longer new text cannot
  // fit and the old content has to be put back.
  FillCard("mc0:/FILLER");
  // The launch folder is missing, so the configuration falls back to the card.
  std::snprintf(CurrentSettings().CNF_Path, kPathSize, "mass:gone/");
  std::snprintf(KestrelDir, kPathSize, "mass:gone/");
  WriteConfigFile(message, "KESTREL.CNF");
  EXPECT_STREQ(message, "Failed writing (KESTREL.CNF)");
  char* kept = ReadWholeFile("mc0:/SYS-CONF/KESTREL.CNF");
  ASSERT_NE(kept, nullptr);
  EXPECT_EQ(std::string(kept), previous);
  delete[] kept;
}

}  // namespace

namespace {

// A value holding CR or LF (a host file name may hold LF; users type values) is cut
// there, so the rest is never read back as keys of its own.
TEST_F(ConfigFileTest, AValueHoldingALineBreakIsCutThere) {
  ResetSettings();
  Settings& s = CurrentSettings();
  std::snprintf(s.LK_Path[kKeyAuto], kPathSize, "host:a\nLK_auto_Timer = 1");
  std::snprintf(s.LK_Title[kKeyAuto], kTitleSize, "Title\rInit_Delay = 9");
  std::snprintf(s.GUI_SKIN_FILE, kPathSize, "mass:skin\r\nMenu_Pages = 7");
  std::snprintf(PathPad[3], kPathSize, "mass:x\nCNF_Path = mass:evil/");
  s.LK_auto_Timer = 5;
  // Each value must end right at its first CR or LF. The searches below include the line breaks on
  // both sides, so a leftover character would fail them.
  const std::string text = FormatConfigText();
  EXPECT_NE(text.find("\r\nLK_auto_E1 = host:a\r\n"), std::string::npos);
  EXPECT_NE(text.find("\r\nLK_auto_Title = Title\r\n"), std::string::npos);
  EXPECT_NE(text.find("\r\nGUI_SKIN_FILE = mass:skin\r\n"), std::string::npos);
  EXPECT_NE(text.find("\r\nPathPad[03] = mass:x\r\n"), std::string::npos);
  EXPECT_EQ(text.find("Init_Delay = 9"), std::string::npos);
  EXPECT_EQ(text.find("Menu_Pages = 7"), std::string::npos);
  EXPECT_EQ(text.find("mass:evil"), std::string::npos);

  temp.Write("console/mass/cfg/placeholder", "");
  WriteConfigFile(message, "KESTREL.CNF");
  ASSERT_EQ(ReadConfigFile(message, "KESTREL.CNF"), 0);
  EXPECT_EQ(CurrentSettings().LK_auto_Timer, 5);
  EXPECT_STREQ(CurrentSettings().LK_Path[kKeyAuto], "host:a");
  // Had the rest of PathPad[3] been written as a line of its own, this read would have set
  // CNF_Path.
  EXPECT_STREQ(CurrentSettings().CNF_Path, "");
}

}  // namespace
