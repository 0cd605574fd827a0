// The disk command line, run as `kestrel hdd ...` on images made in the test.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/game_partition.h"
#include "tests/support/temp_folder.h"
#include "tests/support/tool_run.h"

namespace {

// The disk tool with both output streams in `out`.
ToolRun RunHdd(const std::string& arguments, const std::string& prefix = "") {
  // `prefix` is shell text placed before the command line. Later tests use it to run the tool
  // under `setpriv` or with a file-size limit.
  return RunKestrel("hdd " + arguments, true, prefix);
}

TEST(HddTool, CreatesFormatsAndManagesPartitions) {
  TempFolder folder;
  const std::string image = folder / "disk.img";
  ASSERT_EQ(RunHdd(image + " create 40G").code, 0);
  ToolRun info = RunHdd(image + " info");
  EXPECT_EQ(info.code, 0);
  EXPECT_NE(info.out.find("total sectors\t83886080 (40 GiB)\n"), std::string::npos) << info.out;
  EXPECT_NE(info.out.find("status\t1 (not formatted, or its partition table is damaged (format writes a new one; "
                          "check tells which))\n"),
            std::string::npos)
      << info.out;
  EXPECT_EQ(RunHdd(image + " check").code, 1);  // not formatted
  // A command that needs the partition table says what is wrong with the disk, in words.
  EXPECT_EQ(RunHdd(image + " ls").out,
            "kestrel hdd: ls: the disk is not formatted, or its partition table is damaged (format writes a new "
            "one; check tells which)\n");

  ASSERT_EQ(RunHdd(image + " format").code, 0);
  info = RunHdd(image + " info");
  EXPECT_NE(info.out.find("maximum partition size\t2097152 (1 GiB)\n"), std::string::npos) << info.out;
  EXPECT_NE(info.out.find("format version\t2\n"), std::string::npos);
  EXPECT_NE(info.out.find("status\t0 (ready)\n"), std::string::npos);

  ASSERT_EQ(RunHdd(image + " mkpart +APPS 256M").code, 0);
  ASSERT_EQ(RunHdd(image + " expand +APPS 128M").code, 0);
  ASSERT_EQ(RunHdd(image + " rename +APPS +GAMES").code, 0);
  const ToolRun ls = RunHdd(image + " ls");
  EXPECT_EQ(ls.code, 0);
  EXPECT_EQ(ls.out,
            "__mbr\t0x0001\t0\t0\t262144\t0\t128 MiB\n"
            "__net\t0x0100\t0\t262144\t262144\t0\t128 MiB\n"
            "__system\t0x0100\t0\t524288\t524288\t0\t256 MiB\n"
            "__sysconf\t0x0100\t0\t1048576\t1048576\t0\t512 MiB\n"
            "__common\t0x0100\t0\t2097152\t2097152\t0\t1 GiB\n"
            "+GAMES\t0x0100\t0\t4194304\t524288\t1\t256 MiB\n"
            "+GAMES\t0x0100\t1\t4718592\t262144\t0\t128 MiB\n");
  const ToolRun check = RunHdd(image + " check");
  EXPECT_EQ(check.code, 0) << check.out;

  struct Failure {
    const char* arguments;
    const char* message;
  } failures[] = {
      {" rmpart __common", "not allowed"},
      {" rmpart +NONE", "no such partition"},
      {" mkpart +GAMES 128M", "exists"},
      {" mkpart +ODD 100M", "100M is not a partition size"},
      {" rename +GAMES __net", "exists"},
      {" bogus", "unknown command"},
      {" mkpart +X", "takes 2 arguments"},
      {" create 8G", "exists"},
  };
  for (const Failure& f : failures) {
    const ToolRun r = RunHdd(image + f.arguments);
    EXPECT_NE(r.code, 0) << f.arguments;
    EXPECT_NE(r.out.find(f.message), std::string::npos) << f.arguments << ": " << r.out;
    EXPECT_EQ(r.out.find("(-"), std::string::npos) << "a raw error number: " << r.out;
  }
  ASSERT_EQ(RunHdd(image + " rmpart +GAMES").code, 0);
  EXPECT_EQ(RunHdd(image + " ls").out.find("+GAMES"), std::string::npos);
  EXPECT_NE(RunHdd(folder / "missing.img" + " ls").code, 0);
}

// Below about 34 GB a 64th of the disk is less than 1 GiB: the maximum partition size
// stays 1 GiB, so the system partitions have their usual sizes and later partitions fit.
TEST(HddTool, SmallDisksFormatWithTheUsualSystemPartitions) {
  TempFolder folder;
  const std::string image = folder / "disk.img";
  ASSERT_EQ(RunHdd(image + " create 3G").code, 0);
  ASSERT_EQ(RunHdd(image + " format").code, 0);
  const ToolRun info = RunHdd(image + " info");
  EXPECT_NE(info.out.find("total sectors\t6291456 (3 GiB)\n"), std::string::npos) << info.out;
  EXPECT_NE(info.out.find("maximum partition size\t2097152 (1 GiB)\n"), std::string::npos) << info.out;
  ASSERT_EQ(RunHdd(image + " mkpart +A 128M").code, 0);
  const ToolRun ls = RunHdd(image + " ls");
  EXPECT_EQ(ls.out,
            "__mbr\t0x0001\t0\t0\t262144\t0\t128 MiB\n"
            "__net\t0x0100\t0\t262144\t262144\t0\t128 MiB\n"
            "__system\t0x0100\t0\t524288\t524288\t0\t256 MiB\n"
            "__sysconf\t0x0100\t0\t1048576\t1048576\t0\t512 MiB\n"
            "__common\t0x0100\t0\t2097152\t2097152\t0\t1 GiB\n"
            "+A\t0x0100\t0\t4194304\t262144\t0\t128 MiB\n");
  EXPECT_EQ(RunHdd(image + " check").code, 0);
  const ToolRun big = RunHdd(image + " mkpart +B 1G");
  EXPECT_EQ(big.code, 1);
  EXPECT_NE(big.out.find("no room left on the disk"), std::string::npos) << big.out;

  // A 1 GB disk cannot hold the system partitions, and says so.
  const std::string tiny = folder / "tiny.img";
  ASSERT_EQ(RunHdd(tiny + " create 1G").code, 0);
  const ToolRun format = RunHdd(tiny + " format");
  EXPECT_EQ(format.code, 1);
  EXPECT_NE(format.out.find("the disk is too small for the system partitions (they need 4194304 sectors, 2 GiB)"),
            std::string::npos)
      << format.out;
  EXPECT_NE(RunHdd(tiny + " info").out.find("too small for the system partitions"), std::string::npos);
}

// A listing stops at damage in the chain: it says so and fails.
TEST(HddTool, ListingABrokenChainFails) {
  TempFolder folder;
  const std::string image = folder / "disk.img";
  ASSERT_EQ(RunHdd(image + " create 40G").code, 0);
  ASSERT_EQ(RunHdd(image + " format").code, 0);
  // Destroy the magic of "__system" (sector 0x80000), reached from "__net".
  std::FILE* file = std::fopen(image.c_str(), "r+b");
  ASSERT_NE(file, nullptr);
  // The byte offset is the sector times 512, and the magic lies 4 bytes into the header. Clearing
  // a single byte of it is enough to make the header invalid.
  std::fseek(file, 0x80000L * 512 + 4, SEEK_SET);
  std::fputc(0, file);
  std::fclose(file);
  const ToolRun ls = RunHdd(image + " ls");
  // The rows before the damage are still printed, so the test looks for "__net" in the output as
  // well as for the error and the exit code.
  EXPECT_EQ(ls.code, 1) << ls.out;
  EXPECT_NE(ls.out.find("__net\t"), std::string::npos) << ls.out;
  EXPECT_NE(ls.out.find("kestrel hdd: ls: disk error or damaged partition table"), std::string::npos) << ls.out;
}

// Reading commands work on a read-only image; an image that cannot be opened is named
// with the reason.
TEST(HddTool, ReadOnlyImagesAndReasonsForNotOpening) {
  TempFolder folder;
  const std::string image = folder / "disk.img";
  ASSERT_EQ(RunHdd(image + " create 40G").code, 0);
  ASSERT_EQ(RunHdd(image + " format").code, 0);
  // Made while the image is still writable, so that the recursive copy out below has a folder to
  // fetch.
  ASSERT_EQ(RunHdd(image + " mkdir __common:/dir").code, 0);
  ASSERT_EQ(chmod(image.c_str(), 0444), 0);
  ASSERT_EQ(chmod(folder.path.c_str(), 0777), 0);  // the copy out lands beside the image
  // Root may write any file: the commands then run as an unprivileged user.
  const std::string asUser = geteuid() == 0 ? "setpriv --reuid=65534 --regid=65534 --clear-groups " : "";
  // Commands that only read the image. `get -r` does write, but to a host folder beside the image
  // and not into it.
  for (const std::string& command : std::vector<std::string>{" info", " ls", " check", " games", " ls __common", " df __common",
                                    " check __common", " get -r __common:/dir " + (folder / "out")}) {
    const ToolRun r = RunHdd(image + command, asUser);
    EXPECT_EQ(r.code, 0) << command << ": " << r.out;
  }
  // Format has to write, so on the same image it must fail, with the reason in words.
  const ToolRun denied = RunHdd(image + " format", asUser);
  EXPECT_NE(denied.out.find(": permission denied"), std::string::npos) << denied.out;
  const ToolRun missing = RunHdd(folder / "missing.img" + " info");
  EXPECT_NE(missing.out.find("cannot open the image " + (folder / "missing.img") + ": missing"), std::string::npos)
      << missing.out;
  // An image shorter than the partition table's first sectors is named as too small.
  ASSERT_EQ(RunHdd(folder / "small.img" + " create 4K").code, 0);
  const ToolRun small = RunHdd(folder / "small.img" + " ls");
  EXPECT_EQ(small.code, 1);
  EXPECT_NE(small.out.find("small.img is too small for a disk (4096 bytes; the partition table needs at "
                           "least 4608)"), std::string::npos) << small.out;
  const ToolRun isFolder = RunHdd(folder.path + " ls");
  EXPECT_NE(isFolder.out.find(": a folder, not a file"), std::string::npos) << isFolder.out;
}

// Damages one header field, then compares the header's bytes before and after `check`, to show
// that the command only reports and repairs nothing.
TEST(HddTool, CheckReportsDamageWithoutChangingIt) {
  TempFolder folder;
  const std::string image = folder / "disk.img";
  ASSERT_EQ(RunHdd(image + " create 40G").code, 0);
  ASSERT_EQ(RunHdd(image + " format").code, 0);
  ASSERT_EQ(RunHdd(image + " mkpart +A 128M").code, 0);
  // Corrupt the length of "__system" (sector 0x80000) without fixing its checksum.
  std::FILE* file = std::fopen(image.c_str(), "r+b");
  ASSERT_NE(file, nullptr);
  std::fseek(file, 0x80000L * 512 + 0x44, SEEK_SET);
  // The length is little-endian: these bytes are 0x000C0000, or 786432 sectors, where format wrote
  // 524288. The stored checksum no longer matches the header.
  const unsigned char length[4] = {0x00, 0x00, 0x0C, 0x00};
  std::fwrite(length, 1, 4, file);
  std::fclose(file);
  // Read after the damage is done, so the comparison at the end would also notice a header that
  // had been put right. 1024 bytes are one whole header.
  const std::string before = ReadFileBytes(image, 0x80000L * 512, 1024);
  const ToolRun check = RunHdd(image + " check");
  EXPECT_EQ(check.code, 1);
  EXPECT_NE(check.out.find("bad checksum"), std::string::npos) << check.out;
  EXPECT_EQ(ReadFileBytes(image, 0x80000L * 512, 1024), before);
}

// Looks for each command with its argument names, so a command whose usage text changes has to be
// changed here too.
TEST(HddTool, HelpDocumentsTheCommands) {
  const ToolRun help = RunHdd("--help");
  EXPECT_EQ(help.code, 0);
  for (const char* word : {"create SIZE", "format", "info", "ls", "mkpart NAME SIZE", "rmpart NAME",
                           "rename OLD NEW", "expand NAME SIZE", "check"})
    EXPECT_NE(help.out.find(word), std::string::npos) << word;
}

TEST(HddTool, ListsAndRetitlesInstalledGames) {
  TempFolder folder;
  const std::string image = folder / "disk.img";
  ASSERT_EQ(RunHdd(image + " create 40G").code, 0);
  ASSERT_EQ(RunHdd(image + " format").code, 0);
  EXPECT_EQ(RunHdd(image + " games").out, "");  // no games: nothing listed
  ASSERT_EQ(RunHdd(image + " mkpart PP.HDL.ONE 256M").code, 0);
  ASSERT_EQ(RunHdd(image + " expand PP.HDL.ONE 128M").code, 0);
  ASSERT_EQ(RunHdd(image + " mkpart +DATA 128M").code, 0);
  ASSERT_EQ(RunHdd(image + " mkpart PP.HDL.TWO 128M").code, 0);
  ASSERT_NE(game_disk::MakeGamePartition(image, "PP.HDL.ONE", {"Racing Day", "SLUS_201.23", 0x14}), 0u);
  ASSERT_NE(game_disk::MakeGamePartition(image, "PP.HDL.TWO", {"Puzzle Night", "SCES_512.34", 0x12}), 0u);
  ToolRun games = RunHdd(image + " games");
  EXPECT_EQ(games.code, 0);
  EXPECT_EQ(games.out,
            "PP.HDL.ONE\tRacing Day\tSLUS_201.23\tDVD\t384\n"
            "PP.HDL.TWO\tPuzzle Night\tSCES_512.34\tCD\t128\n");

  ASSERT_EQ(RunHdd(image + " retitle PP.HDL.TWO 'Puzzle Morning'").code, 0);
  games = RunHdd(image + " games");
  EXPECT_NE(games.out.find("PP.HDL.TWO\tPuzzle Morning\tSCES_512.34\tCD\t128\n"), std::string::npos) << games.out;
  EXPECT_EQ(RunHdd(image + " check").code, 0);

  struct Failure {
    const char* arguments;
    const char* message;
  } failures[] = {
      {" retitle +DATA X", "no game partition named +DATA"},
      {" retitle PP.HDL.ONE 'Puzzle Morning'", "partition PP.HDL.TWO has the title \"Puzzle Morning\" too"},
      {" retitle PP.HDL.ONE", "takes 2 arguments"},
  };
  for (const Failure& f : failures) {
    const ToolRun r = RunHdd(image + f.arguments);
    EXPECT_NE(r.code, 0) << f.arguments;
    EXPECT_NE(r.out.find(f.message), std::string::npos) << f.arguments << ": " << r.out;
  }
  // The installer stores titles of 0 to 64 bytes; one byte more is refused.
  const ToolRun tooLong = RunHdd(image + " retitle PP.HDL.ONE " + std::string(65, 'x'));
  EXPECT_EQ(tooLong.code, 2);
  EXPECT_NE(tooLong.out.find("a title holds at most 64 bytes"), std::string::npos) << tooLong.out;

  // A header after the first game that counts more sub-partitions than its table holds.
  game_disk::SetHeaderWord(image, "PP.HDL.TWO", 0x4C, 1000);
  games = RunHdd(image + " games");
  EXPECT_NE(games.code, 0);
  EXPECT_NE(games.out.find("the partition table is damaged after 1 game partition(s)"), std::string::npos)
      << games.out;
}

}  // namespace

namespace {

// Sizes are binary everywhere; a create that fails leaves no file.
TEST(HddTool, CreateTakesBinarySizesAndLeavesNothingWhenItFails) {
  TempFolder folder;
  // A number without a suffix is in bytes and is rounded down to whole sectors: 1000 / 512 gives 1
  // sector, so the file has 512 bytes.
  struct Size {
    const char* text;
    uintmax_t bytes;
  } sizes[] = {{"1K", 1024}, {"3M", 3 * 1048576}, {"2G", 2147483648u}, {"1000", 512}};
  for (const Size& s : sizes) {
    const std::string image = folder / (std::string("disk-") + s.text);
    ASSERT_EQ(RunHdd(image + " create " + s.text).code, 0) << s.text;
    EXPECT_EQ(std::filesystem::file_size(image), s.bytes) << s.text;
  }
  // An unknown suffix, a suffix without a number, a size that rounds down to 0 sectors, and 4T,
  // which is 2^33 sectors and does not fit in 32 bits. They exit with 2, for a wrong argument,
  // where a create that fails at its work exits with 1.
  for (const char* bad : {"12Q", "G", "100", "4T"}) {
    const ToolRun r = RunHdd(folder / "bad.img" + " create " + bad);
    EXPECT_EQ(r.code, 2) << bad;
    EXPECT_FALSE(std::filesystem::exists(folder / "bad.img")) << bad;
  }
  // A file-size limit makes the sparse file's length fail to set.
  const std::string limited = folder / "limited.img";
  // Going over the limit normally kills the process with SIGXFSZ. With the signal ignored, the
  // system call fails with "File too large" instead, and the tool can report it and remove its
  // file.
  const ToolRun failed = RunHdd(limited + " create 8G", "ulimit -f 1024; trap '' XFSZ; ");
  EXPECT_EQ(failed.code, 1);
  EXPECT_NE(failed.out.find("create: cannot create " + limited + ": File too large"), std::string::npos) << failed.out;
  EXPECT_FALSE(std::filesystem::exists(limited));
  const ToolRun help = RunHdd("--help");
  EXPECT_NE(help.out.find("Sizes are binary"), std::string::npos);
  EXPECT_NE(help.out.find("1 to 31 characters"), std::string::npos);
}

// mkpart and rename take names of the same length: the 32-byte id with its NUL.
TEST(HddTool, PartitionNamesHoldThirtyOneCharacters) {
  TempFolder folder;
  const std::string image = folder / "disk.img";
  ASSERT_EQ(RunHdd(image + " create 40G").code, 0);
  ASSERT_EQ(RunHdd(image + " format").code, 0);
  // The plus sign counts too: 1 + 30 = 31 characters is the longest name, and 1 + 31 = 32 is one
  // too many.
  const std::string longest = "+" + std::string(30, 'L');
  const std::string tooLong = "+" + std::string(31, 'T');
  ASSERT_EQ(RunHdd(image + " mkpart " + longest + " 128M").code, 0);
  for (const std::string& command : {" mkpart " + tooLong + " 128M", " rename " + longest + " " + tooLong}) {
    const ToolRun r = RunHdd(image + command);
    EXPECT_EQ(r.code, 2) << command;
    EXPECT_NE(r.out.find("has 32 characters; a partition name holds 1 to 31"), std::string::npos) << r.out;
  }
  // Renames away from the longest name and back, so rename is shown to accept 31 characters just
  // as mkpart does.
  ASSERT_EQ(RunHdd(image + " rename " + longest + " +SHORT").code, 0);
  ASSERT_EQ(RunHdd(image + " rename +SHORT " + longest).code, 0);
  // The tab directly after the name shows that no character was cut off.
  EXPECT_NE(RunHdd(image + " ls").out.find(longest + "\t0x0100"), std::string::npos);
  EXPECT_EQ(RunHdd(image + " check").code, 0);
}

}  // namespace
