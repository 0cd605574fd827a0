// The disk tool's game commands run as users run them: `kestrel hdd IMG install ...` and
// the rest, on disk and disc images made in the test. Expected layouts are worked out by
// hand from the game header's layout (offsets and values written out as literals).
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/support/game_iso.h"
#include "tests/support/game_partition.h"
#include "tests/support/temp_folder.h"
#include "tests/support/tool_run.h"

namespace {

ToolRun RunHdd(const std::string& arguments) { return RunKestrel("hdd " + arguments, true); }

uint32_t Le32(const std::string& bytes, size_t at) {
  return static_cast<uint8_t>(bytes[at]) | (static_cast<uint8_t>(bytes[at + 1]) << 8) |
         (static_cast<uint8_t>(bytes[at + 2]) << 16) | (static_cast<uint32_t>(static_cast<uint8_t>(bytes[at + 3])) << 24);
}

// Two files hold the same bytes (read in pieces, for images of a GiB).
bool SameFiles(const std::string& a, const std::string& b) {
  std::ifstream x(a, std::ios::binary), y(b, std::ios::binary);
  if (!x || !y || std::filesystem::file_size(a) != std::filesystem::file_size(b)) return false;
  std::vector<char> p(1 << 22), q(1 << 22);
  while (x && y) {
    x.read(p.data(), static_cast<std::streamsize>(p.size()));
    y.read(q.data(), static_cast<std::streamsize>(q.size()));
    if (x.gcount() != y.gcount() || std::memcmp(p.data(), q.data(), static_cast<size_t>(x.gcount())) != 0)
      return false;
  }
  return true;
}

struct GameDisk : ::testing::Test {
  TempFolder folder;
  std::string image = folder / "disk.img";
  void Make(const char* size = "40G") {
    ASSERT_EQ(RunHdd(image + " create " + size).code, 0);
    ASSERT_EQ(RunHdd(image + " format").code, 0);
  }
};

// A 5 MiB CD image on a fresh 40 GiB disk: one 128 MiB main partition after __common
// (sector 0x400000), the image from sector 0x402000.
TEST_F(GameDisk, InstallsACdImageWithTheHeaderTheInstallerWrites) {
  Make();
  const std::string iso = folder / "cd.iso";
  ASSERT_TRUE(MakeGameIso(folder, iso, {}));
  const ToolRun install = RunHdd(image + " install " + iso + " 'Test CD Game'");
  ASSERT_EQ(install.code, 0) << install.out;
  EXPECT_NE(install.out.find("PP.SLUS-12345..TEST_CD_GAME\n"), std::string::npos) << install.out;
  EXPECT_NE(install.out.find("kestrel hdd: install: 5 MiB in"), std::string::npos) << install.out;  // no terminal

  const std::string apa = ReadFileBytes(image, 0x400000L * 512, 1024);
  EXPECT_EQ(apa.substr(0x10, 28), std::string("PP.SLUS-12345..TEST_CD_GAME\0", 28));
  EXPECT_EQ(Le32(apa, 0x40), 0x400000u);  // start
  EXPECT_EQ(Le32(apa, 0x44), 0x40000u);   // 128 MiB
  EXPECT_EQ(Le32(apa, 0x48), 0x1337u);    // type 0x1337, flags 0
  EXPECT_EQ(Le32(apa, 0x4C), 0u);         // no sub-partitions

  const std::string game = ReadFileBytes(image, 0x400000L * 512 + 0x101000, 1024);
  EXPECT_EQ(game.substr(0, 8), std::string("\xed\xfe\xad\xde\x00\x00\x01\x00", 8));
  EXPECT_EQ(game.substr(0x008, 13), std::string("Test CD Game\0", 13));
  EXPECT_EQ(game.substr(0x048, 0x60), std::string(0x60, '\0'));  // the title field ends in zeros
  EXPECT_EQ(game.substr(0x0A9, 3), std::string("\x00\x40\x04", 3));  // flags 0, UDMA mode 4
  EXPECT_EQ(game.substr(0x0AC, 12), std::string("SLUS_123.45\0", 12));
  EXPECT_EQ(Le32(game, 0x0E8), 0u);     // single layer
  EXPECT_EQ(Le32(game, 0x0EC), 0x12u);  // CD
  EXPECT_EQ(static_cast<uint8_t>(game[0x0F0]), 1);
  // One run: offset 0, start 0x402000 >> 8, 5 MiB = 20480 units of 256 bytes.
  EXPECT_EQ(game.substr(0x0F5, 12), std::string("\x00\x00\x00\x00\x20\x40\x00\x00\x00\x50\x00\x00", 12));
  EXPECT_EQ(game.substr(0x101), std::string(1024 - 0x101, '\0'));

  // The icon bundle: its table points at the system.cnf text, the icon text and the icon.
  const std::string area = ReadFileBytes(image, 0x400000L * 512 + 0x1000, 0x1000);
  EXPECT_EQ(area.substr(0, 16), std::string("PS2ICON3D\0\0\0\0\0\0\0", 16));
  EXPECT_EQ(Le32(area, 0x10), 0x200u);
  EXPECT_EQ(Le32(area, 0x14), 62u);
  EXPECT_EQ(area.substr(0x200, 62), "BOOT2 = PATINFO\nVER = 1.20\nVMODE = NTSC\nHDDUNITPOWER = NICHDD\n");
  EXPECT_EQ(Le32(area, 0x18), 0x400u);
  EXPECT_EQ(area.substr(0x400, 5), "PS2X\n");
  EXPECT_NE(area.find("title1 = Test CD Game\n"), std::string::npos);
  EXPECT_EQ(Le32(area, 0x20), 0x800u);
  EXPECT_GT(Le32(area, 0x24), 0u);
  EXPECT_EQ(Le32(area, 0x28), 0x800u);  // the delete icon is the list icon

  // The image's first and last sectors where the run table puts them.
  EXPECT_EQ(ReadFileBytes(image, 0x402000L * 512, 0x9000), ReadFileBytes(iso, 0, 0x9000));
  EXPECT_EQ(ReadFileBytes(image, 0x402000L * 512 + (5 << 20) - 2048, 2048), ReadFileBytes(iso, (5 << 20) - 2048, 2048));

  const ToolRun games = RunHdd(image + " games");
  EXPECT_EQ(games.out, "PP.SLUS-12345..TEST_CD_GAME\tTest CD Game\tSLUS_123.45\tCD\t128\n");
  const ToolRun check = RunHdd(image + " check");
  EXPECT_EQ(check.code, 0);
  EXPECT_EQ(check.out, "clean\n");

  // Extracted by title, whatever its case: the same bytes, nothing left beside.
  const std::string out = folder / "out/back.iso";
  std::filesystem::create_directories(folder / "out");
  ASSERT_EQ(RunHdd(image + " extract 'test cd game' " + out).code, 0);
  EXPECT_TRUE(SameFiles(iso, out));
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder / "out"), {}), 1);
  // An existing file is kept unless --force.
  WriteFileBytes(out, "keep me");
  ToolRun again = RunHdd(image + " extract PP.SLUS-12345..TEST_CD_GAME " + out);
  EXPECT_EQ(again.code, 1);
  EXPECT_NE(again.out.find("exists; give --force to replace it"), std::string::npos) << again.out;
  EXPECT_EQ(ReadFileBytes(out), "keep me");
  ASSERT_EQ(RunHdd(image + " extract PP.SLUS-12345..TEST_CD_GAME " + out + " --force").code, 0);
  EXPECT_TRUE(SameFiles(iso, out));

  // The same game again clashes by name; then it is removed by title.
  again = RunHdd(image + " install " + iso + " 'TEST CD GAME'");
  EXPECT_EQ(again.code, 1);
  EXPECT_NE(again.out.find("a partition named PP.SLUS-12345..TEST_CD_GAME exists"), std::string::npos) << again.out;
  const std::string other = folder / "other.iso";
  ASSERT_TRUE(MakeGameIso(folder, other, {"BOOT2 = cdrom0:\\SLES_555.55;1\n", 1u << 20}, 7));
  again = RunHdd(image + " install " + other + " 'test cd game'");
  EXPECT_EQ(again.code, 1);
  EXPECT_NE(again.out.find("holds a game titled \"Test CD Game\" already"), std::string::npos) << again.out;
  ASSERT_EQ(RunHdd(image + " uninstall 'Test CD Game'").code, 0);
  EXPECT_EQ(RunHdd(image + " games").out, "");
  EXPECT_EQ(RunHdd(image + " check").out, "clean\n");
}

// A dual-layer image: the first layer's volume ends where a second volume descriptor
// lies. The media becomes DVD and the layer break is that sector minus 16; a title
// given defaults to the start-up file.
TEST_F(GameDisk, InstallsADualLayerDvdWithItsLayerBreak) {
  Make();
  const std::string first = folder / "layer0.iso", second = folder / "layer1.iso", iso = folder / "dvd.iso";
  ASSERT_TRUE(MakeGameIso(folder, first, {"BOOT2 = cdrom0:\\SLES_501.23;1\n", 2u << 20}, 2));
  ASSERT_TRUE(MakeGameIso(folder, second, {"", 1u << 20}, 3));
  // Volume space size of the first layer as xorriso wrote it: the PVD's u32 at byte 80.
  const uint32_t volume = Le32(ReadFileBytes(first, 16 * 2048 + 80, 4), 0);
  ASSERT_GT(volume, 32u);
  WriteFileBytes(iso, ReadFileBytes(first, 0, (volume - 16) * 2048ul) + ReadFileBytes(second));
  ASSERT_EQ(std::filesystem::file_size(iso) % 2048, 0u);
  ASSERT_EQ(RunHdd(image + " install " + iso).code, 0);
  const std::string game = ReadFileBytes(image, 0x400000L * 512 + 0x101000, 1024);
  EXPECT_EQ(Le32(game, 0x0E8), volume - 16);
  EXPECT_EQ(Le32(game, 0x0EC), 0x14u);
  EXPECT_EQ(game.substr(0x008, 12), std::string("SLES_501.23\0", 12));
  EXPECT_EQ(RunHdd(image + " games").out, "PP.SLES-50123..SLES_501_23\tSLES_501.23\tSLES_501.23\tDVD\t128\n");
  const std::string out = folder / "back.iso";
  ASSERT_EQ(RunHdd(image + " extract SLES_501.23 " + out).code, 0);
  EXPECT_TRUE(SameFiles(iso, out));

  // The media can be given: a small image installed as a DVD, a dual-layer one as a CD.
  const std::string small = folder / "small.iso";
  ASSERT_TRUE(MakeGameIso(folder, small, {"BOOT2 = cdrom0:\\SCUS_971.13;1\n", 1u << 20}, 4));
  ASSERT_EQ(RunHdd(image + " install " + small + " Small --dvd").code, 0);
  ASSERT_EQ(RunHdd(image + " uninstall SLES_501.23").code, 0);
  ASSERT_EQ(RunHdd(image + " install --cd " + iso + " Layers").code, 0);
  EXPECT_EQ(RunHdd(image + " games").out,  // the second install reuses the first one's place
            "PP.SLES-50123..LAYERS\tLayers\tSLES_501.23\tCD\t128\n"
            "PP.SCUS-97113..SMALL\tSmall\tSCUS_971.13\tDVD\t128\n");
}

// An image larger than the largest partition (1 GiB on this disk): a 1 GiB main
// partition holds 0x200000 - 0x2000 sectors, the rest goes to a 128 MiB sub-partition
// after it, from its sector 0x800.
TEST_F(GameDisk, ALargeImageSpansASubPartition) {
  Make();
  const std::string iso = folder / "big.iso";
  const uint64_t bytes = (1ull << 30) + (64ull << 20);
  ASSERT_TRUE(MakeGameIso(folder, iso, {GameIsoContents().systemCnf, bytes}));
  const std::string tail = GamePattern(4096, 9);  // the last two sectors, in the sub-partition
  PatchFileBytes(iso, static_cast<long>(bytes - 4096), tail);
  ASSERT_EQ(RunHdd(image + " install " + iso + " Big").code, 0);
  const std::string ls = RunHdd(image + " ls").out;
  EXPECT_NE(ls.find("PP.SLUS-12345..BIG\t0x1337\t0\t4194304\t2097152\t1\t1 GiB\n"
                    "PP.SLUS-12345..BIG\t0x1337\t1\t6291456\t262144\t0\t128 MiB\n"), std::string::npos) << ls;
  const std::string game = ReadFileBytes(image, 0x400000L * 512 + 0x101000, 1024);
  EXPECT_EQ(static_cast<uint8_t>(game[0x0F0]), 2);
  // Run 0: offset 0, start 0x4020, (0x200000 - 0x2000) * 2 = 0x3FC000 units.
  // Run 1: offset (0x200000 - 0x2000) / 1024 = 2040, start 0x6008, the rest:
  // (1088 MiB - 1020 MiB) = 68 MiB = 0x44000 units.
  EXPECT_EQ(game.substr(0x0F5, 24), std::string("\x00\x00\x00\x00\x20\x40\x00\x00\x00\xc0\x3f\x00"
                                                "\xf8\x07\x00\x00\x08\x60\x00\x00\x00\x40\x04\x00", 24));
  EXPECT_EQ(ReadFileBytes(image, (0x600800L * 512) + (68L << 20) - 4096, 4096), tail);
  // Larger than a CD holds: a DVD.
  EXPECT_EQ(RunHdd(image + " games").out, "PP.SLUS-12345..BIG\tBig\tSLUS_123.45\tDVD\t1152\n");
  const std::string out = folder / "back.iso";
  ASSERT_EQ(RunHdd(image + " extract Big " + out).code, 0);
  EXPECT_TRUE(SameFiles(iso, out));
  struct stat status {};
  ASSERT_EQ(stat(out.c_str(), &status), 0);
  EXPECT_LT(status.st_blocks * 512, 64 << 20) << "the zeros of the image stay a hole";
  EXPECT_EQ(RunHdd(image + " check").out, "clean\n");
}

// Images that cannot be installed: a clear reason and the disk as it was.
TEST_F(GameDisk, RefusesBadImagesAndWritesNothing) {
  Make("3G");  // 2 GiB of system partitions, 1 GiB free
  const std::string plain = folder / "plain.iso";
  ASSERT_TRUE(MakeGameIso(folder, plain, {"", 1u << 20}, 5));
  const std::string ps1 = folder / "ps1.iso";
  ASSERT_TRUE(MakeGameIso(folder, ps1, {"BOOT = cdrom:\\SLUS_000.01;1\n", 1u << 20}, 6));
  const std::string empty = folder / "empty.iso";
  WriteFileBytes(empty, "");
  const std::string odd = folder / "odd.iso";
  ASSERT_TRUE(MakeGameIso(folder, odd, {GameIsoContents().systemCnf, 1u << 20}));
  ASSERT_EQ(truncate(odd.c_str(), (1 << 20) + 1000), 0);
  ASSERT_TRUE(MakeGameIso(folder, folder / "good.iso", {}));
  const std::string huge = folder / "huge.iso", roomy = folder / "roomy.iso";
  ASSERT_TRUE(MakeGameIso(folder, huge, {GameIsoContents().systemCnf, 4ull << 30}));
  ASSERT_TRUE(MakeGameIso(folder, roomy, {GameIsoContents().systemCnf, 1536ull << 20}));
  const std::string before = RunHdd(image + " ls").out;
  struct Case {
    std::string arguments, message;
  } cases[] = {
      {plain, "has no SYSTEM.CNF in its root folder"},
      {ps1, "has no BOOT2 line naming a start-up file"},
      {empty, "is empty (0 bytes)"},
      {odd, "holds 1049576 bytes, not a whole number of 2048-byte sectors"},
      {huge, "(4096 MiB) is larger than the disk (3072 MiB)"},
      // 1020 MiB in a 1 GiB main partition; 516 MiB and the sub-partition's 1 MiB need 1 GiB more.
      {roomy, "not enough free space on the disk (the game needs 2048 MiB)"},
      {folder / "missing.iso", "cannot open"},
      {folder / "good.iso " + std::string(65, 't'), "a title holds at most 64 bytes"},
  };
  for (const Case& c : cases) {
    const ToolRun r = RunHdd(image + " install " + c.arguments);
    EXPECT_NE(r.code, 0) << c.arguments;
    EXPECT_NE(r.out.find(c.message), std::string::npos) << c.arguments << ": " << r.out;
    EXPECT_EQ(RunHdd(image + " ls").out, before) << c.arguments;
  }
  EXPECT_EQ(RunHdd(image + " check").out, "clean\n");
}

// A disk a PC installer wrote: it reused the first 128 MiB of a free 1 GiB partition and
// unlinked the rest, which lies outside the chain with no header.
TEST_F(GameDisk, SpaceOutsideTheChainIsReportedAndUsed) {
  Make();
  ASSERT_EQ(RunHdd(image + " mkpart +A 1G").code, 0);     // 0x400000
  ASSERT_EQ(RunHdd(image + " mkpart +B 128M").code, 0);   // 0x600000
  // A partition of the game type that holds no game header is no game.
  ASSERT_EQ(RunHdd(image + " mkpart PP.EMPTY 128M").code, 0);  // 0x640000
  std::vector<uint8_t> h = game_disk::ReadSectors(image, 0x640000, 2);
  game_disk::Put16(h, 0x48, 0x1337);
  game_disk::WriteHeader(image, 0x640000, h);
  ASSERT_EQ(RunHdd(image + " rmpart +A").code, 0);        // __empty, 1 GiB
  h = game_disk::ReadSectors(image, 0x400000, 2);
  game_disk::Put32(h, 0x08, 0x600000);  // next: +B
  std::memset(&h[0x10], 0, 32);
  std::memcpy(&h[0x10], "PP.FOREIGN", 10);
  game_disk::Put32(h, 0x44, 0x40000);
  game_disk::Put16(h, 0x48, 0x1337);
  game_disk::WriteHeader(image, 0x400000, h);
  ASSERT_NE(game_disk::MakeGamePartition(image, "PP.FOREIGN", {"Foreign", "SLUS_999.99", 0x14}), 0u);

  ToolRun check = RunHdd(image + " check");
  EXPECT_EQ(check.code, 0) << check.out;
  EXPECT_EQ(check.out, "unused space: sectors 4456448 to 6291455 (896 MiB) lie outside the partition chain\nclean\n");
  EXPECT_EQ(RunHdd(image + " games").out, "PP.FOREIGN\tForeign\tSLUS_999.99\tDVD\t128\n");

  // The stretch becomes free partitions of 128, 256 and 512 MiB; the new one takes 256.
  ASSERT_EQ(RunHdd(image + " mkpart +C 256M").code, 0);
  const std::string ls = RunHdd(image + " ls").out;
  EXPECT_NE(ls.find("PP.FOREIGN\t0x1337\t0\t4194304\t262144\t0\t128 MiB\n"
                    "__empty\t0x0000\t0\t4456448\t262144\t0\t128 MiB\n"
                    "+C\t0x0100\t0\t4718592\t524288\t0\t256 MiB\n"
                    "__empty\t0x0000\t0\t5242880\t1048576\t0\t512 MiB\n"
                    "+B\t0x0100\t0\t6291456\t262144\t0\t128 MiB\n"), std::string::npos) << ls;
  EXPECT_EQ(RunHdd(image + " check").out, "clean\n");
  // A game goes into the rest.
  const std::string iso = folder / "cd.iso";
  ASSERT_TRUE(MakeGameIso(folder, iso, {}));
  ASSERT_EQ(RunHdd(image + " install " + iso + " Reuse").code, 0);
  EXPECT_NE(RunHdd(image + " ls").out.find("PP.SLUS-12345..REUSE\t0x1337\t0\t4456448\t262144\t0\t128 MiB\n"), std::string::npos);
}

// A game title may have the 64 bytes an installer stores, or none.
TEST_F(GameDisk, RetitleTakesEveryTitleTheInstallerStores) {
  Make();
  const std::string iso = folder / "cd.iso";
  ASSERT_TRUE(MakeGameIso(folder, iso, {}));
  ASSERT_EQ(RunHdd(image + " install " + iso + " Short").code, 0);
  const std::string title(64, 'T');
  ASSERT_EQ(RunHdd(image + " retitle PP.SLUS-12345..SHORT " + title).code, 0);
  std::string game = ReadFileBytes(image, 0x400000L * 512 + 0x101000, 1024);
  EXPECT_EQ(game.substr(0x008, 65), title + std::string(1, '\0'));
  EXPECT_EQ(RunHdd(image + " games").out, "PP.SLUS-12345..SHORT\t" + title + "\tSLUS_123.45\tCD\t128\n");
  ASSERT_EQ(RunHdd(image + " retitle PP.SLUS-12345..SHORT ''").code, 0);
  game = ReadFileBytes(image, 0x400000L * 512 + 0x101000, 1024);
  EXPECT_EQ(game.substr(0x008, 0x80), std::string(0x80, '\0'));
  EXPECT_EQ(game.substr(0x0AC, 12), std::string("SLUS_123.45\0", 12));  // the rest stays
}

// Uninstall refuses what rmpart refuses: a hidden game ("__." names the system's).
TEST_F(GameDisk, UninstallKeepsRmpartsRefusals) {
  Make();
  const std::string iso = folder / "cd.iso";
  ASSERT_TRUE(MakeGameIso(folder, iso, {}));
  ASSERT_EQ(RunHdd(image + " install " + iso + " Hidden").code, 0);
  ASSERT_EQ(RunHdd(image + " rename PP.SLUS-12345..HIDDEN __.SLUS-12345..HIDDEN").code, 0);
  const ToolRun r = RunHdd(image + " uninstall hidden");
  EXPECT_EQ(r.code, 1);
  EXPECT_NE(r.out.find("not allowed (system partition or read-only) (-13)"), std::string::npos) << r.out;
  EXPECT_NE(RunHdd(image + " games").out.find("__.SLUS-12345..HIDDEN\tHidden"), std::string::npos);
  const ToolRun none = RunHdd(image + " uninstall +DATA");
  EXPECT_NE(none.out.find("no installed game named \"+DATA\""), std::string::npos) << none.out;
}

// Sizes above the maximum partition size (1 GiB here) make sub-partitions.
TEST_F(GameDisk, MkpartAboveTheMaximumMakesSubPartitions) {
  Make();
  EXPECT_NE(RunHdd(image + " info").out.find("largest new partition\t32G\n"), std::string::npos);
  const ToolRun made = RunHdd(image + " mkpart +OPL 8G");
  ASSERT_EQ(made.code, 0) << made.out;
  const std::string ls = RunHdd(image + " ls").out;
  EXPECT_NE(ls.find("+OPL\t0x0100\t0\t4194304\t2097152\t7\t1 GiB\n+OPL\t0x0100\t1\t6291456\t2097152\t0\t1 GiB\n"), std::string::npos) << ls;
  EXPECT_NE(ls.find("+OPL\t0x0100\t1\t18874368\t2097152\t0\t1 GiB\n"), std::string::npos) << ls;
  EXPECT_NE(RunHdd(image + " df +OPL").out.find("total bytes\t8589934592 (8 GiB)\n"), std::string::npos);
  // 40 GiB less 2 GiB of system partitions and these 8: 30 GiB free, 16G fits, 32G not.
  EXPECT_NE(RunHdd(image + " info").out.find("largest new partition\t16G\n"), std::string::npos);
  const ToolRun full = RunHdd(image + " mkpart +BIG 32G");
  EXPECT_EQ(full.code, 1);
  EXPECT_NE(full.out.find("no room left on the disk"), std::string::npos) << full.out;
  EXPECT_EQ(RunHdd(image + " check").out, "clean\n");
}

}  // namespace
