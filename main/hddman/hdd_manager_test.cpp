// The hard-disk manager on the console model: its screen driven by an input script, its
// operations on a disk image, and the game partitions an installer leaves.
#include "main/hddman/hdd_manager_screen.h"

#include <gtest/gtest.h>

#include <deque>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "console/devices/ata_disk.h"
#include "console/frontend/headless.h"
#include "iop/apadisk/apadisk.h"
#include "iop/pfs/pfs_driver.h"
#include "iop/platform/iomanx.h"
#include "main/browser/listing/partition_list.h"
#include "main/display/screen_template.h"
#include "main/hddman/game_info_client.h"
#include "main/hddman/hdd_operations.h"
#include "main/hddman/partition_menu.h"
#include "main/hddman/partition_table.h"
#include "main/hddman/size_picker.h"
#include "main/startup/modules.h"
#include "main/config/settings.h"
#include "main/platform/filexio.h"
#include "main/platform/libkbd.h"
#include "main/platform/libhdd.h"
#include "tests/support/display_fixture.h"
#include "console/tools/hdd_games.h"
#include "tests/support/game_iso.h"
#include "tests/support/game_partition.h"
#include "tests/support/power_loss.h"

namespace {

constexpr int kTotalMb40G = 40960;  // 83,886,080 sectors of 512 bytes (40 GiB), in MB

// Outside a script the clock moves on with every controller read, so that the
// operations' message holds end.
void AdvanceOnRead(int) { ConsoleAdvanceClock(16); }

struct HddManagerTest : DisplayFixture {
  std::string image;

  void SetUp() override {
    DisplayFixture::SetUp();
    image = Folder("hdd.img");
    ResetGameInfoClient();
    partitionListBuilt = true;
    PadStandinSetReadHook(AdvanceOnRead);
    SetupPads();
    // Names and titles are typed on the USB keyboard into the on-screen keyboard.
    CurrentSettings().USBKBD_USED = 1;
    ASSERT_EQ(Ps2KbdStart(0, nullptr), 0);
    ASSERT_EQ(PS2KbdInit(), 1);
  }
  void TearDown() override {
    StopScript();
    PS2KbdClose();
    ResetGameInfoClient();
    DisplayFixture::TearDown();
  }
  // A disk of another size (or none) as the console's disk, before the drivers start.
  void UseDisk(uint64_t bytes) {
    AtaDetach(0);
    if (bytes == 0) return;
    ASSERT_EQ(AtaCreateImage(image, bytes), 0);
    ASSERT_EQ(AtaAttachImage(0, image), 0);
  }
  // The drivers loaded and the disk formatted, as the manager's Format leaves it.
  static void Format() {
    LoadHddModules();
    ASSERT_EQ(hddFormat(), 0);
  }
  // The partition driver forgets the headers it holds, as after another program wrote
  // to the disk.
  static void RestartDriver() {
    DelDrv("hdd");
    char* argv[] = {const_cast<char*>("hdd_driver"), const_cast<char*>("-o"), const_cast<char*>("4"),
                    const_cast<char*>("-n"), const_cast<char*>("20"), nullptr};
    ASSERT_EQ(ApadiskEntry(5, argv), 0);
    PfsFollowPartitions();
  }
  // A game partition as an installer leaves it: 256 MB and a 128 MB sub-partition.
  // Gives the partition's first sector.
  uint32_t Game(const char* name, const game_disk::GameHeader& header) {
    const int fd = iomanX_open((std::string("hdd0:") + name + ",256M").c_str(), FIO_O_RDWR | FIO_O_CREAT);
    EXPECT_GE(fd, 0);
    EXPECT_EQ(iomanX_ioctl2(fd, 0x6801, const_cast<char*>("128M"), 5, nullptr, 0), 0);
    iomanX_close(fd);
    const uint32_t start = game_disk::MakeGamePartition(image, name, header);
    EXPECT_NE(start, 0u);
    RestartDriver();
    return start;
  }
  static void Make(const char* name, int mb) { ASSERT_EQ(hddMakeFilesystem(mb, name, HDD_GROUP_PLAIN), mb) << name; }

  // Runs the manager with the script; the screen must be left before the script ends.
  void Run(const std::string& script) {
    std::string text = "\n" + script;
    for (size_t at = text.find("\nlog "); at != std::string::npos; at = text.find("\nlog ", at + 1))
      text.insert(at + 5, temp.path + "/");
    std::vector<ScriptCommand> commands;
    std::string error;
    ASSERT_TRUE(ParseInputScript(text.substr(1) + "\n", &commands, &error)) << error;
    StartScript(commands, "hdd manager test");
    try {
      HddManagerScreen();
    } catch (const ProgramEnded& ended) {
      ADD_FAILURE() << "the script ended inside the manager: " << ended.what();
    }
    StopScript();
    PadStandinSetReadHook(AdvanceOnRead);
  }
  std::string Log(const std::string& name) const { return temp.Read(name); }
  void RefusesRenameOfATwin(const std::string& select);

  static const PartitionRecord* Record(const char* name) {
    for (int i = 0; i < partitionTable.count; ++i)
      if (std::strcmp(partitionTable.records[i].name, name) == 0) return &partitionTable.records[i];
    return nullptr;
  }
  static std::vector<std::string> Names() {
    std::vector<std::string> names;
    for (int i = 0; i < partitionTable.count; ++i) names.push_back(partitionTable.records[i].name);
    return names;
  }
  // Partition names as the driver lists them now (each name once).
  static std::vector<std::string> DiskNames() {
    std::vector<std::string> names;
    const int fd = iomanX_dopen("hdd0:");
    iox_dirent_t entry;
    while (fd >= 0 && iomanX_dread(fd, &entry) > 0) {
      if (entry.stat.mode == 0 || (!names.empty() && names.back() == entry.name)) continue;
      if ((entry.stat.attr & 1) == 0) names.push_back(entry.name);
    }
    if (fd >= 0) iomanX_dclose(fd);
    return names;
  }
};

// The colour word of a text run with exactly these bytes, or "" when none was drawn.
std::string ColourOf(const std::string& log, const std::string& bytes) {
  std::istringstream in(log);
  for (std::string line; std::getline(in, line);) {
    if (line.rfind("text ", 0) != 0) continue;
    const std::string quoted = "\"" + bytes + "\"";
    if (line.size() < quoted.size() || line.compare(line.size() - quoted.size(), quoted.size(), quoted) != 0) continue;
    std::istringstream words(line);
    std::string kind, x, y, colour;
    words >> kind >> x >> y >> colour;
    return colour;
  }
  return "";
}
bool Drawn(const std::string& log, const std::string& bytes) { return !ColourOf(log, bytes).empty(); }

// Key presses for a script, one pass apart.
std::string Taps(std::initializer_list<const char*> buttons) {
  std::string script;
  for (const char* button : buttons) script += std::string("tap ") + button + "\nwait 50\n";
  return script;
}

// Backspaces typed on the keyboard, as the script writes them.
std::string Backspaces(int count) {
  std::string keys;
  for (int i = 0; i < count; ++i) keys += "\\x07";
  return keys;
}

const std::string kEnter = "wait 1700\n";  // the manager reads the disk and holds the result
const std::string kLeave = "tap Triangle\nwait 100\n";

TEST_F(HddManagerTest, AnUnformattedDiskOffersFormatAndCreate) {
  Run(kEnter + "log start.log\n" + Taps({"R1"}) + "log menu.log\n" + Taps({"Down", "Circle"}) + "log ask.log\n" +
      Taps({"Circle"}) + "wait 3400\nlog formatted.log\n" + kLeave);
  const std::string start = Log("start.log");
  EXPECT_TRUE(Drawn(start, "CONNECTED:  YES / FORMATED:  NO")) << start;
  EXPECT_FALSE(Drawn(start, "HDD SIZE: 0 MB"));
  const std::string menu = Log("menu.log");
  EXPECT_EQ(ColourOf(menu, "Create"), ColourOf(menu, "Format"));
  EXPECT_NE(ColourOf(menu, "Create"), ColourOf(menu, "Remove"));
  EXPECT_EQ(ColourOf(menu, "Remove"), ColourOf(menu, "Expand"));
  EXPECT_TRUE(Drawn(Log("ask.log"), "Format entire HDD (destroys all partitions) ?"));
  EXPECT_EQ(Names(), (std::vector<std::string>{"__mbr", "__net", "__system", "__sysconf", "__common"}));
  // 2048 MB of system partitions on 40960 MB: 38912 free (a multiple of 128), 95 %.
  EXPECT_EQ(hddSummary.totalMb, kTotalMb40G);
  EXPECT_EQ(hddSummary.usedMb, 2048);
  EXPECT_EQ(hddSummary.freeMb, 38912);
  EXPECT_EQ(hddSummary.freePercent, 95);
  const std::string formatted = Log("formatted.log");
  EXPECT_TRUE(Drawn(formatted, "HDD FREE: 38912 MB")) << formatted;
  EXPECT_TRUE(Drawn(formatted, "95% FREE"));
  EXPECT_TRUE(Drawn(formatted, "Raw SIZE: 128 MB"));  // the master record is highlighted
  EXPECT_TRUE(Drawn(formatted, "Reserved for system"));
  EXPECT_EQ(partitionTable.records[0].status, kStatusSystem);
  EXPECT_EQ(partitionTable.records[1].status, kStatusAccessible);
  EXPECT_EQ(partitionTable.records[4].pfsSize, 1024);
  EXPECT_FALSE(partitionListBuilt);
}

TEST_F(HddManagerTest, CreatesA256MbPartitionUnderAFreeName) {
  Format();
  Make("+DATA", 128);
  Make("+DATA1", 128);
  // The result stays on the message line for 1500 ms after the table was read again.
  Run(kEnter + Taps({"R1", "Circle"}) + "log name.log\nkey DATA\\n\nwait 300\n" + Taps({"Right", "Circle"}) +
      "log ask.log\n" + Taps({"Circle"}) + "wait 2000\nlog created.log\nwait 1400\n" + kLeave);
  EXPECT_TRUE(Drawn(Log("name.log"), "Enter New Partition Name."));
  EXPECT_TRUE(Drawn(Log("ask.log"), "Create New Partition ?"));
  EXPECT_TRUE(Drawn(Log("created.log"), "New Partition Created"));
  // "+DATA" and then "+DATA1" are taken: the new partition is DATA2, without the "+".
  const PartitionRecord* made = Record("DATA2");
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(made->rawSize, 256);
  EXPECT_EQ(made->pfsSize, 256);
  EXPECT_EQ(made->partitionClass, kClassOther);
  EXPECT_EQ(made->status, kStatusAccessible);
  EXPECT_EQ(hddSummary.usedMb, 2048 + 128 + 128 + 256);
  EXPECT_EQ(DiskNames().back(), "DATA2");
}

TEST_F(HddManagerTest, CreateNamesDependOnTheTableOrder) {
  Format();
  Make("+DATA1", 128);
  Make("+DATA", 128);
  ReadHddInfo();
  char name[64];
  UniquePartitionName("+", "DATA", name, sizeof name);
  EXPECT_STREQ(name, "+DATA1");  // "+DATA1" was passed before "+DATA" clashed
  UniquePartitionName("+", "OTHER", name, sizeof name);
  EXPECT_STREQ(name, "+OTHER");
}

TEST_F(HddManagerTest, CreatingMoreThan2GbExpandsTheFirst2Gb) {
  Format();
  ReadHddInfo();
  EXPECT_EQ(CreatePartition("BIG", 3000), 1024);  // 952 MB more, in whole 128 MB steps
  const PartitionRecord* big = Record("BIG");
  ASSERT_NE(big, nullptr);
  EXPECT_EQ(big->rawSize, 3072);
  EXPECT_EQ(big->pfsSize, 3072);
  // The largest partition of a 40 GB disk is 1 GB: a main partition and two more.
  const int fd = iomanX_open("hdd0:BIG", FIO_O_RDONLY);
  ASSERT_GE(fd, 0);
  EXPECT_EQ(iomanX_ioctl2(fd, 0x6803, nullptr, 0, nullptr, 0), 2);
  iomanX_close(fd);
  // Expanding by 1 GB more: the file system takes the space in at once, so a read-only
  // mount sees all 4096 MB (in 8 KB zones) without a writable mount in between.
  PartitionRecord& record = partitionTable.records[big->index];
  EXPECT_EQ(ExpandPartition(record, 1024), 1024);
  EXPECT_EQ(record.pfsSize, 4096);
  ASSERT_EQ(fileXioMount("pfs0:", "hdd0:BIG", kPfsMountReadOnly), 0);
  uint32_t zones[2] = {};
  fileXioDevctl("pfs0:", kPfsDevctlFreeZones, nullptr, 0, zones, sizeof zones);
  EXPECT_EQ(zones[1], 524288u);
  fileXioUmount("pfs0:");
}

TEST_F(HddManagerTest, ExpandsRenamesAndRemovesTheHighlightedPartition) {
  Format();
  Make("+A", 128);
  Make("+B", 128);
  Make("+C", 128);
  // Down x6 highlights "+B"; Expand is the fourth item, Rename the third, Remove the second.
  const std::string toB = Taps({"Down", "Down", "Down", "Down", "Down", "Down"});
  Run(kEnter + toB + Taps({"R1", "Down", "Down", "Down", "Circle", "Right", "Circle"}) + "log expanding.log\n" +
      Taps({"Circle"}) + "wait 1700\n" +
      "log expanded.log\n" + Taps({"R1", "Down", "Down", "Circle"}) + "key \\x07STORE\\n\nwait 300\n" +
      "log renaming.log\n" + Taps({"Circle"}) + "wait 1700\nlog renamed.log\n" + Taps({"R1", "Down", "Circle"}) +
      "log removing.log\n" + Taps({"Circle"}) + "wait 500\nlog removed.log\nwait 1200\n" + kLeave);
  EXPECT_TRUE(Drawn(Log("expanding.log"), "Expand Current Partition ?"));
  EXPECT_TRUE(Drawn(Log("renaming.log"), "Rename Current Partition ?"));
  // One backspace cleared the name the keyboard started with: "B", without its "+".
  EXPECT_TRUE(Drawn(Log("renamed.log"), "+STORE"));
  EXPECT_TRUE(Drawn(Log("removing.log"), "Remove Current Partition ?"));
  const std::string expanded = Log("expanded.log");
  EXPECT_TRUE(Drawn(expanded, "PFS SIZE: 256 MB")) << expanded;
  EXPECT_TRUE(Drawn(expanded, "HDD USED: 2560 MB"));
  // The renamed and then removed partition is gone from the table and the disk.
  EXPECT_EQ(Names(), (std::vector<std::string>{"__mbr", "__net", "__system", "__sysconf", "__common", "+A", "+C"}));
  for (int i = 0; i < partitionTable.count; ++i) EXPECT_EQ(partitionTable.records[i].index, i);
  EXPECT_EQ(DiskNames(), Names());
  EXPECT_EQ(hddSummary.usedMb, 2048 + 256);
  EXPECT_TRUE(Drawn(Log("removed.log"), "Partition Removed"));
}

TEST_F(HddManagerTest, RenameKeepsNamesUniqueAndToItselfDoesNothing) {
  Format();
  Make("+A", 128);
  Make("+B", 128);
  Make("PLAIN", 128);
  ReadHddInfo();
  PartitionRecord& a = partitionTable.records[5];
  ASSERT_STREQ(a.name, "+A");
  lastMessage[0] = '\0';
  EXPECT_EQ(RenamePartition(a, "A"), 0);
  EXPECT_STREQ(lastMessage, "Renaming Partition...");  // no result message
  EXPECT_EQ(RenamePartition(a, "B"), 0);
  EXPECT_STREQ(a.name, "+B1");
  PartitionRecord& plain = partitionTable.records[7];
  EXPECT_EQ(RenamePartition(plain, "WHOLE"), 0);
  EXPECT_STREQ(plain.name, "WHOLE");
  EXPECT_EQ(DiskNames().back(), "WHOLE");
  EXPECT_NE(RenamePartition(plain, std::string(33, 'N').c_str()), 0);  // longer than a name holds
  EXPECT_STREQ(lastMessage, "Failed Renaming Partition");
  EXPECT_STREQ(plain.name, "WHOLE");
}

TEST_F(HddManagerTest, FormatAsksFirst) {
  Format();
  Make("+KEEP", 256);
  Run(kEnter + Taps({"R1", "Up", "Circle", "Cross"}) + "wait 100\n" + "log kept.log\n" +
      Taps({"R1", "Up", "Circle", "Circle"}) + "wait 3400\n" + kLeave);
  EXPECT_TRUE(Drawn(Log("kept.log"), "+KEEP"));  // the first question was answered no
  EXPECT_EQ(Names(), (std::vector<std::string>{"__mbr", "__net", "__system", "__sysconf", "__common"}));
  EXPECT_EQ(DiskNames(), Names());
}

TEST_F(HddManagerTest, WithoutADiskNothingIsListed) {
  UseDisk(0);
  Run(kEnter + "log none.log\n" + Taps({"R1", "Circle"}) + "key NEW\\n\nwait 300\n" + Taps({"Circle", "Circle"}) +
      "wait 500\nlog failed.log\nwait 1200\n" + kLeave);
  EXPECT_TRUE(Drawn(Log("none.log"), "CONNECTED:  NO / FORMATED:  NO"));
  EXPECT_EQ(partitionTable.count, 0);
  EXPECT_TRUE(Drawn(Log("failed.log"), "Failed Creating New Partition"));
}

TEST_F(HddManagerTest, ADiskTooSmallForAnotherPartition) {
  UseDisk(2250ull * 1000 * 1000);  // its largest partition would be 64 MB
  Format();
  ReadHddInfo();
  const int before = partitionTable.count;
  EXPECT_LT(CreatePartition("MORE", 128), 0);
  EXPECT_STREQ(lastMessage, "Failed Creating New Partition");
  EXPECT_EQ(partitionTable.count, before);
  EXPECT_EQ(DiskNames(), Names());
}

TEST_F(HddManagerTest, ACreateWhoseExpansionFailsLeavesNoPartition) {
  UseDisk(5000ull * 1000 * 1000);  // room for the first 2048 MB, not for 3000
  Format();
  ReadHddInfo();
  const std::vector<std::string> before = Names();
  EXPECT_LE(CreatePartition("BIG", 3000), 0);
  EXPECT_STREQ(lastMessage, "Failed Creating New Partition");
  EXPECT_EQ(Names(), before);
  EXPECT_EQ(DiskNames(), before);
}

TEST_F(HddManagerTest, AnExpansionCountsWhatTheDiskGaveNotWhatWasAsked) {
  Format();
  Make("X", 128);
  ReadHddInfo();
  const int64_t used = hddSummary.usedMb;
  const PartitionRecord* x = Record("X");
  ASSERT_NE(x, nullptr);
  PartitionRecord& record = partitionTable.records[x->index];
  EXPECT_EQ(ExpandPartition(record, 1000), 1024);  // whole 128 MB steps
  EXPECT_EQ(hddSummary.usedMb, used + 1024);
  EXPECT_EQ(record.pfsSize, 128 + 1024);
  EXPECT_EQ(record.rawSize, 128 + 1024);
}

TEST_F(HddManagerTest, SizePickerSteps) {
  struct Case {
    int value, minimum;
    uint32_t button;
    int expected;
  } cases[] = {
      {128, 128, kButtonLeft, 128},   {128, 128, kButtonL1, 128},     {128, 128, kButtonL2, 128},
      {128, 128, kButtonRight, 256},  {131000, 128, kButtonRight, 131072},
      {256, 128, kButtonR1, 1024},    {1024, 128, kButtonR1, 2048},   {130560, 128, kButtonR1, 131072},
      {4096, 128, kButtonR2, 10240},  {10240, 128, kButtonR2, 20480}, {20480, 384, kButtonL2, 10240},
      {1000, 384, kButtonL1, 384},    {512, 384, kButtonLeft, 384},   {512, 384, kButtonUp, 512},
  };
  for (const Case& c : cases)
    EXPECT_EQ(StepPartitionSize(c.value, c.button, c.minimum), c.expected) << c.value << " " << c.button;
}

TEST_F(HddManagerTest, MenuItemsFollowClassAndStatus) {
  struct Case {
    int partitionClass, status;
    bool create, remove, rename, expand, format;
  } cases[] = {
      {kClassMbr, kStatusSystem, true, false, false, false, true},
      {kClassCommon, kStatusAccessible, true, true, true, true, true},
      {kClassOther, kStatusInaccessible, true, true, true, true, true},
      {kClassOther, kStatusGameNotLoaded, true, true, false, false, true},
      {kClassOther, kStatusGameLoaded, true, true, true, false, true},
  };
  for (const Case& c : cases) {
    PartitionRecord record{};
    record.partitionClass = c.partitionClass;
    record.status = c.status;
    bool enabled[kMenuItemCount];
    PartitionMenuEnabled(&record, enabled);
    EXPECT_EQ(std::vector<bool>(enabled, enabled + kMenuItemCount),
              (std::vector<bool>{c.create, c.remove, c.rename, c.expand, c.format}))
        << c.partitionClass << " " << c.status;
  }
}

TEST_F(HddManagerTest, ShowsAndRenamesAnInstalledGame) {
  Format();
  Make("+DATA", 128);
  const uint32_t start = Game("PP.HDL.RACE", {"Racing Day", "SLUS_201.23", 0x14});
  Make("HDLoader Settings", 128);
  // The installer's list of games, made again by the installer once it is gone.
  ASSERT_EQ(fileXioMount("pfs0:", "hdd0:HDLoader Settings", 0), 0);
  const int log = fileXioOpen("pfs0:/gamelist.log", FIO_O_WRONLY | FIO_O_CREAT);
  ASSERT_GE(log, 0);
  fileXioWrite(log, "Racing Day\n", 11);
  fileXioClose(log);
  fileXioUmount("pfs0:");
  const std::string toGame = Taps({"Down", "Down", "Down", "Down", "Down", "Down"});
  Run(kEnter + toGame + "log game.log\n" + Taps({"Square"}) + "wait 100\nlog loaded.log\n" + Taps({"R1"}) +
      "log menu.log\n" + Taps({"Down", "Down", "Circle"}) + "key " + Backspaces(10) + "Night Race\\n\n" +
      "wait 600\nlog asked.log\n" + Taps({"Circle"}) + "wait 1700\nlog renamed.log\n" + kLeave);
  const std::string game = Log("game.log");
  EXPECT_TRUE(Drawn(game, "HDL SIZE: 384 MB")) << game;
  EXPECT_TRUE(Drawn(game, "Info not loaded"));
  EXPECT_TRUE(Drawn(game, "R1:MENU  \\xFF3:Exit \\xFF2:Load HDL Game Info"));
  const std::string loaded = Log("loaded.log");
  for (const char* line : {"GAME INFORMATION", "Racing Day", "STARTUP: SLUS_201.23", "SIZE: 384 MB", "TYPE: DVD GAME"})
    EXPECT_TRUE(Drawn(loaded, line)) << line << "\n" << loaded;
  EXPECT_TRUE(Drawn(loaded, "R1:MENU  \\xFF3:Exit"));
  const std::string menu = Log("menu.log");
  EXPECT_EQ(ColourOf(menu, "Rename"), ColourOf(menu, "Create"));
  EXPECT_NE(ColourOf(menu, "Expand"), ColourOf(menu, "Create"));
  EXPECT_TRUE(Drawn(Log("asked.log"), "Rename Current Game ?"));
  EXPECT_TRUE(Drawn(Log("renamed.log"), "Night Race"));
  const PartitionRecord* record = Record("PP.HDL.RACE");
  ASSERT_NE(record, nullptr);
  EXPECT_EQ(record->status, kStatusGameLoaded);
  EXPECT_STREQ(record->game.title, "Night Race");
  const std::vector<uint8_t> header = game_disk::GameHeaderAt(image, start);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(&header[0x008])), "Night Race");
  ASSERT_EQ(fileXioMount("pfs0:", "hdd0:HDLoader Settings", 0), 0);
  EXPECT_LT(fileXioOpen("pfs0:/gamelist.log", FIO_O_RDONLY), 0);
  fileXioUmount("pfs0:");
}

// Two games of one title; the script highlights and loads what it says, then renames
// the first game. The module renames by title: the rename could change the other game,
// so the manager refuses, whether the other's information is loaded or not.
void HddManagerTest::RefusesRenameOfATwin(const std::string& select) {
  Format();
  const uint32_t first = Game("PP.HDL.RACE", {"Racing Day", "SLUS_201.23", 0x14});
  const uint32_t second = Game("PP.HDL.RACE2", {"Racing Day", "SLUS_201.24", 0x14});
  Run(kEnter + select + Taps({"R1", "Down", "Down", "Circle"}) + "key " + Backspaces(10) + "Night Race\\n\n" +
      "wait 600\n" + Taps({"Circle"}) + "wait 300\nlog refused.log\n" + Taps({"Cross"}) +
      "wait 300\nlog after.log\nwait 1500\n" + kLeave);
  EXPECT_TRUE(Drawn(Log("refused.log"), "PP.HDL.RACE2 has the same title")) << Log("refused.log");
  EXPECT_TRUE(Drawn(Log("after.log"), "Failed Renaming Game")) << Log("after.log");
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(&game_disk::GameHeaderAt(image, first)[0x008])), "Racing Day");
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(&game_disk::GameHeaderAt(image, second)[0x008])), "Racing Day");
  EXPECT_STREQ(Record("PP.HDL.RACE")->game.title, "Racing Day");
}

TEST_F(HddManagerTest, ATwinTitleNotLoadedRefusesTheRename) {
  RefusesRenameOfATwin(Taps({"Down", "Down", "Down", "Down", "Down", "Square"}) + "wait 100\n");
}

TEST_F(HddManagerTest, ATwinTitleLoadedRefusesTheRename) {
  RefusesRenameOfATwin(Taps({"Down", "Down", "Down", "Down", "Down", "Down", "Square", "Up", "Square"}) + "wait 100\n");
}

TEST_F(HddManagerTest, ARenamedTitleStaysUniqueAmongGamesNotLoaded) {
  // "Night Race" is taken by a game whose information the screen never loaded: the
  // renamed game gets "Night Race1", so that each title still names one game.
  Format();
  const uint32_t first = Game("PP.HDL.RACE", {"Racing Day", "SLUS_201.23", 0x14});
  const uint32_t second = Game("PP.HDL.NIGHT", {"Night Race", "SLUS_201.24", 0x14});
  Run(kEnter + Taps({"Down", "Down", "Down", "Down", "Down", "Square"}) + "wait 100\n" +
      Taps({"R1", "Down", "Down", "Circle"}) + "key " + Backspaces(10) + "Night Race\\n\n" + "wait 600\n" +
      Taps({"Circle"}) + "wait 1700\n" + kLeave);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(&game_disk::GameHeaderAt(image, first)[0x008])), "Night Race1");
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(&game_disk::GameHeaderAt(image, second)[0x008])), "Night Race");
}

TEST_F(HddManagerTest, AFailedGameLoadShowsTheCallAndItsResult) {
  Format();
  Game("PP.HDL.RACE", {"Racing Day", "SLUS_201.23", 0x14});
  Game("PP.HDL.BROKEN", {"Broken", "SLUS_201.24", 0x14});
  game_disk::SetHeaderWord(image, "PP.HDL.BROKEN", 0x4C, 65);  // more sub-partitions than the table holds
  RestartDriver();
  Run(kEnter + Taps({"Down", "Down", "Down", "Down", "Down", "Square"}) + "wait 100\nlog box.log\n" +
      Taps({"Cross"}) + "log after.log\n" + kLeave);
  const std::string box = Log("box.log");
  EXPECT_TRUE(Drawn(box, "HdlGetGameInfo(\"PP.HDL.RACE\",bf)")) << box;
  EXPECT_TRUE(Drawn(box, "=> 20001"));
  EXPECT_EQ(Record("PP.HDL.RACE")->status, kStatusGameNotLoaded);
  EXPECT_TRUE(Drawn(Log("after.log"), "Info not loaded"));
}

// A power loss in the middle of a create or a format started from the manager leaves
// the old partition table or the new one.
TEST_F(HddManagerTest, CreateAndFormatSurviveAPowerLoss) {
  constexpr uint64_t kDisk32G = 32ull << 30;
  Format();
  AtaSetHostSync(false);
  auto fresh = [&](bool withPartition) {
    DelDrv("hdd");
    AtaClearFault(0);
    ASSERT_EQ(AtaCreateImage(image, kDisk32G), 0);
    ASSERT_EQ(AtaAttachImage(0, image), 0);
    RestartDriver();
    ASSERT_EQ(hddFormat(), 0);
    if (withPartition) Make("+A", 256);
    ReadHddInfo();
  };
  auto restart = [&] {
    DelDrv("hdd");
    AtaClearFault(0);
    ASSERT_EQ(AtaAttachImage(0, image), 0);
    RestartDriver();
  };
  RunPowerLoss({"create", [&] { fresh(false); }, [] { return CreatePartition("DATA", 256) > 0; }, restart});
  RunPowerLoss({"format", [&] { fresh(true); }, [] { return FormatHdd() == 0; }, restart});
  AtaSetHostSync(true);
}

TEST_F(HddManagerTest, RemovingAGameFreesItsWholeSize) {
  Format();
  Game("PP.HDL.RACE", {"Racing Day", "SLUS_201.23", 0x14});
  ReadHddInfo();
  EXPECT_EQ(hddSummary.usedMb, 2048 + 384);
  PartitionRecord& game = partitionTable.records[5];
  ASSERT_STREQ(game.name, "PP.HDL.RACE");
  EXPECT_EQ(game.pfsSize, 0);  // no file system of its own
  EXPECT_EQ(RemovePartition(game), 0);
  EXPECT_EQ(hddSummary.usedMb, 2048);
  EXPECT_EQ(partitionTable.count, 5);
}

}  // namespace

namespace {

int RunGamesCommand(std::vector<std::string> words) {
  std::vector<char*> argv;
  for (std::string& word : words) argv.push_back(word.data());
  return RunHddGamesCommand(words.front(), static_cast<int>(argv.size()) - 1, argv.data() + 1);
}

// A game the disk tool installed is listed as a game, shows its details and is renamed.
TEST_F(HddManagerTest, ListsAndRenamesAGameTheDiskToolInstalled) {
  Format();
  const std::string iso = temp.path + "/game.iso";
  ASSERT_TRUE(MakeGameIso(temp, iso, {"BOOT2 = cdrom0:\\SLES_501.23;1\n", 2u << 20}));
  ASSERT_EQ(RunGamesCommand({"install", iso, "Harbour Lights", "--dvd"}), 0);
  ReadHddInfo();
  PartitionRecord* record = const_cast<PartitionRecord*>(Record("PP.SLES-50123..HARBOUR_LIGHTS"));
  ASSERT_NE(record, nullptr);
  EXPECT_EQ(record->status, kStatusGameNotLoaded);
  EXPECT_EQ(record->rawSize, 128);
  LoadGameInfoModule();
  GameInfo info;
  ASSERT_EQ(HdlGetGameInfo(record->name, &info), 0);
  EXPECT_STREQ(info.title, "Harbour Lights");
  EXPECT_STREQ(info.startup, "SLES_501.23");
  EXPECT_EQ(info.dvd, 1u);
  record->game = info;
  record->status = kStatusGameLoaded;
  EXPECT_EQ(RenameGame(*record, "Harbour Nights"), 0);
  ASSERT_EQ(HdlGetGameInfo(record->name, &info), 0);
  EXPECT_STREQ(info.title, "Harbour Nights");
  // The renamed game still gives back its image.
  const std::string back = temp.path + "/back.iso";
  ASSERT_EQ(RunGamesCommand({"extract", "harbour nights", back}), 0);
  EXPECT_EQ(temp.Read("back.iso"), temp.Read("game.iso"));
}

}  // namespace
