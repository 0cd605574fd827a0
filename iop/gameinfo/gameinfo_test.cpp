// The game-information module on a disk image with game partitions made in the test, and
// its EE client.
#include "iop/gameinfo/gameinfo.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "console/iop/iop_console.h"
#include "console/devices/ata_disk.h"
#include "console/iop/iop_model.h"
#include "iop/apadisk/apadisk.h"
#include "iop/platform/iomanx.h"
#include "main/hddman/game_info_client.h"
#include "main/platform/sifrpc.h"
#include "tests/support/console_fixture.h"
#include "tests/support/game_partition.h"

namespace {

using game_disk::GameHeader;

// Gives each test a freshly formatted disk image with the ATA and partition drivers running.
// Partitions are made through the driver, while game headers are written straight into the image,
// so the driver has to be restarted after each game. Bind comes after that setup in most tests and
// starts the module under test.
struct GameInfoTest : ConsoleFixture {
  std::string image;

  // The block carries the module's arguments as NUL-separated texts; the default passes none.
  static void Start(const char* name, const std::string& block = {}) {
    const auto bytes = MakeIopModuleImage(name);
    int result = -1;
    ASSERT_GT(IopStartModuleImage(bytes.data(), static_cast<unsigned>(bytes.size()),
                                  static_cast<unsigned>(block.size()), block.data(), &result), 0);
    ASSERT_EQ(result, 0) << name;
  }
  void SetUp() override {
    ConsoleFixture::SetUp();
    image = Folder("hdd.img");
    // The client's binding outlives a single test, so it is cleared before and after each one.
    ResetGameInfoClient();
    Start("atad_driver");
    // The length is given because the text contains NULs and would otherwise end after "-o". The
    // four arguments take 3 + 2 + 3 + 3 = 11 bytes, and the twelfth is the literal's own NUL.
    Start("hdd_driver", std::string("-o\0" "4\0" "-n\0" "20\0", 12));
    ASSERT_EQ(iomanX_format("hdd0:", nullptr, nullptr, 0), 0);
  }
  void TearDown() override {
    ResetGameInfoClient();
    ConsoleFixture::TearDown();
  }
  // A partition made by the driver, with sub-partitions of the given sizes.
  static void Partition(const std::string& name, const char* size, std::vector<const char*> subs = {}) {
    // The open call creates the partition, with its size after the comma. Sub-partitions are added
    // while it is still open.
    const int fd = iomanX_open(("hdd0:" + name + "," + size).c_str(), FIO_O_RDWR | FIO_O_CREAT);
    ASSERT_GE(fd, 0) << name;
    for (const char* sub : subs)
      ASSERT_EQ(iomanX_ioctl2(fd, 0x6801, const_cast<char*>(sub), static_cast<unsigned>(std::strlen(sub) + 1), nullptr, 0), 0);
    iomanX_close(fd);
  }
  uint32_t Game(const std::string& name, const GameHeader& header, std::vector<const char*> subs = {}) {
    Partition(name, "128M", subs);
    // Returns the partition's first sector, which tests use to find the game header in the image;
    // 0 means that it was not made.
    const uint32_t start = game_disk::MakeGamePartition(image, name, header);
    EXPECT_NE(start, 0u) << name;
    RestartDriver();
    return start;
  }
  // The driver forgets the headers it holds, as after written to by another program.
  static void RestartDriver() {
    // The old device has to be removed before the entry point registers it again. The argument
    // count of 5 leaves out the closing null.
    DelDrv("hdd");
    char* argv[] = {const_cast<char*>("hdd_driver"), const_cast<char*>("-o"), const_cast<char*>("4"),
                    const_cast<char*>("-n"), const_cast<char*>("20"), nullptr};
    ASSERT_EQ(ApadiskEntry(5, argv), 0);
  }
  void Bind() {
    Start("gameinfo");
    ASSERT_EQ(BindGameInfo(), 0);
  }
};

TEST_F(GameInfoTest, ReadsTitleStartupAndMediaOfEachGame) {
  Partition("+DATA", "128M");
  Game("PP.HDL.ONE", {"First Game", "SLUS_200.01", 0x14});
  // Media byte 0x12 differs from the DVD value 0x14, so this game must report dvd as 0. Its
  // sub-partitions add further headers to the chain, which must not be listed as games.
  Game("PP.HDL.TWO", {"Second Game", "SCES_500.02", 0x12}, {"128M", "256M"});
  Bind();
  struct Case {
    const char* name;
    int result;
    const char* title;
    const char* startup;
    uint32_t dvd;
  } cases[] = {
      {"PP.HDL.ONE", 0, "First Game", "SLUS_200.01", 1},
      {"PP.HDL.TWO", 0, "Second Game", "SCES_500.02", 0},
      {"+DATA", -3, "", "", 0},       // a partition with a file system is no game
      {"PP.HDL.ON", -3, "", "", 0},   // names are compared whole
      {"PP.HDL.THREE", -3, "", "", 0},
  };
  for (const Case& c : cases) {
    GameInfo info;
    EXPECT_EQ(HdlGetGameInfo(c.name, &info), c.result) << c.name;
    // The info is compared just for successful lookups; for the others the result is what counts.
    if (c.result != 0) continue;
    EXPECT_STREQ(info.partitionName, c.name);
    EXPECT_STREQ(info.title, c.title);
    EXPECT_STREQ(info.startup, c.startup);
    EXPECT_EQ(info.dvd, c.dvd) << c.name;
  }
}

TEST_F(GameInfoTest, ADiskWithoutGamesFindsNone) {
  Partition("+DATA", "256M");
  Bind();
  GameInfo info;
  // An empty list is a successful walk, so the answer is "not found" (-3) and not a disk error.
  // Both names exist on the disk but are not of the game type.
  EXPECT_EQ(HdlGetGameInfo("+DATA", &info), -3);
  EXPECT_EQ(HdlGetGameInfo("__mbr", &info), -3);
  EXPECT_EQ(HdlRenameGame("Anything", "Else"), -3);
}

TEST_F(GameInfoTest, RenameWritesOnlyTheTitle) {
  const uint32_t start = Game("PP.HDL.ONE", {"Old Title", "SLUS_200.01", 0x14, 7});
  Game("PP.HDL.TWO", {"Other", "SLUS_200.02", 0x14});
  // The header is saved before the rename, so the comparison also covers the flag value 7, the
  // startup name and the media byte.
  const std::vector<uint8_t> before = game_disk::GameHeaderAt(image, start);
  Bind();
  EXPECT_EQ(HdlRenameGame("Old Title", "New Title"), 0);
  const std::vector<uint8_t> after = game_disk::GameHeaderAt(image, start);
  // The 128-byte title field holds the new title and zeros; every other byte is kept.
  std::vector<uint8_t> expected = before;
  std::memset(&expected[0x008], 0, 128);
  std::memcpy(&expected[0x008], "New Title", 9);
  EXPECT_EQ(after, expected);
  GameInfo info;
  ASSERT_EQ(HdlGetGameInfo("PP.HDL.ONE", &info), 0);
  EXPECT_STREQ(info.title, "New Title");
  // The old title no longer matches, because each request reads the headers from disk again.
  EXPECT_EQ(HdlRenameGame("Old Title", "Again"), -3);
  ASSERT_EQ(HdlGetGameInfo("PP.HDL.TWO", &info), 0);
  EXPECT_STREQ(info.title, "Other");
}

TEST_F(GameInfoTest, LongTitlesAreCutNotOverrun) {
  // The title fills its 128-byte field and leaves no NUL. The record keeps 64 characters, and the
  // module prints a note about the cut.
  const uint32_t start = Game("PP.HDL.LONG", {std::string(128, 'A'), "SLUS_200.01", 0x14});
  Bind();
  GameInfo info;
  ASSERT_EQ(HdlGetGameInfo("PP.HDL.LONG", &info), 0);
  EXPECT_EQ(std::string(info.title), std::string(64, 'A'));
  EXPECT_NE(IopConsoleText().find("Game Info: the title of PP.HDL.LONG does not end"), std::string::npos);
  // The request holds 63 characters of a title: a 64-character title cannot be named.
  EXPECT_EQ(HdlRenameGame(std::string(64, 'A').c_str(), "Short"), -3);
  // A new title of 70 characters goes out with 63 and its NUL.
  const uint32_t other = Game("PP.HDL.SHORT", {"Short", "SLUS_200.02", 0x14});
  ASSERT_EQ(HdlRenameGame("Short", std::string(70, 'B').c_str()), 0);
  const std::vector<uint8_t> header = game_disk::GameHeaderAt(image, other);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(&header[0x008])), std::string(63, 'B'));
  // The last byte of the first game's title field is still 'A', so the refused rename did not
  // write its header.
  EXPECT_EQ(game_disk::GameHeaderAt(image, start)[0x008 + 127], 'A');
}

TEST_F(GameInfoTest, ABrokenChainReportsTheGamesFoundBeforeIt) {
  Game("PP.HDL.ONE", {"One", "SLUS_200.01", 0x14});
  Game("PP.HDL.TWO", {"Two", "SLUS_200.02", 0x14});
  Partition("LAST", "128M");
  Bind();
  GameInfo info;
  // A sub-partition count past the 64 entries of the table.
  std::vector<uint8_t> saved = game_disk::ReadSectors(image, game_disk::MainHeaderNamed(image, "PP.HDL.TWO"), 2);
  // The count is rejected before the partition is kept, so the first game alone is counted: 20000
  // + 1.
  game_disk::SetHeaderWord(image, "PP.HDL.TWO", 0x4C, 65);
  EXPECT_EQ(HdlGetGameInfo("PP.HDL.ONE", &info), 20001);
  game_disk::WriteSectors(image, game_disk::MainHeaderNamed(image, "PP.HDL.TWO"), saved);
  // Putting the saved header back makes the chain whole again, which ties the error to the changed
  // count.
  EXPECT_EQ(HdlGetGameInfo("PP.HDL.ONE", &info), 0);
  // The header after the second game links back to the first header.
  game_disk::SetHeaderWord(image, "LAST", 0x08, game_disk::MainHeaderNamed(image, "PP.HDL.ONE"));
  // Both games come before the damaged link, hence 20000 + 2. The lookup fails even though the
  // wanted game was found, since a broken chain gives no list.
  EXPECT_EQ(HdlGetGameInfo("PP.HDL.ONE", &info), 20002);
  // A rename is refused in the same way, so nothing is written to a disk whose chain is damaged.
  EXPECT_EQ(HdlRenameGame("One", "Uno"), 20002);
  game_disk::SetHeaderWord(image, "LAST", 0x08, 0);
  // An extent past the end of the disk.
  game_disk::SetHeaderWord(image, "LAST", 0x44, 0xFFFFFF00u);
  // The length is close to 2^32, so a 32-bit sum with the start could wrap and look valid.
  EXPECT_EQ(HdlGetGameInfo("PP.HDL.ONE", &info), 20002);
  // A wrong checksum.
  std::vector<uint8_t> last = game_disk::ReadSectors(image, game_disk::MainHeaderNamed(image, "LAST"), 2);
  // Byte 0x100 belongs to none of the fields the walk reads, but it counts in the checksum. That
  // is tested before the extent, so the walk stops at the header itself.
  last[0x100] ^= 1;
  game_disk::WriteSectors(image, game_disk::MainHeaderNamed(image, "LAST"), last);
  EXPECT_EQ(HdlGetGameInfo("PP.HDL.ONE", &info), 20002);
}

TEST_F(GameInfoTest, AnUnboundClientAnswersAtOnce) {
  Game("PP.HDL.ONE", {"One", "SLUS_200.01", 0x14});
  GameInfo info;
  // Without a binding the client answers -1 itself, and the same calls work once Bind has run.
  EXPECT_EQ(HdlGetGameInfo("PP.HDL.ONE", &info), -1);
  EXPECT_EQ(HdlRenameGame("One", "Two"), -1);
  Bind();
  EXPECT_EQ(HdlGetGameInfo("PP.HDL.ONE", &info), 0);
  // Other function numbers give the request back unchanged.
  SifRpcClientData_t client{};
  SifBindRpc(&client, kGameInfoServerId, 0);
  char request[16] = "echo this back", reply[16] = {};
  // Function 3 is neither the lookup (4) nor the rename (5), so the buffer must come back
  // untouched.
  ASSERT_EQ(SifCallRpc(&client, 3, 0, request, 16, reply, 16, nullptr, nullptr), 0);
  EXPECT_STREQ(reply, "echo this back");
}

TEST_F(GameInfoTest, NoDiskGivesMinusOne) {
  Game("PP.HDL.ONE", {"One", "SLUS_200.01", 0x14});
  Bind();
  // The disk goes away after the module has started. The -1 shows that it is opened anew for each
  // request and not remembered from the start.
  AtaDetach(0);
  GameInfo info;
  EXPECT_EQ(HdlGetGameInfo("PP.HDL.ONE", &info), -1);
}

}  // namespace
