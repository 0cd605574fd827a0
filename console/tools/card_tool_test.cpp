#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "tests/support/temp_folder.h"
#include "tests/support/tool_run.h"

namespace {

struct CardToolTest : ::testing::Test {
  TempFolder temp;
  std::string image = temp / "card.ps2";

  ToolRun Card(const std::string& args, const std::string& prefix = "") {
    return RunKestrel("card " + args, false, prefix);
  }
  ToolRun OnCard(const std::string& args, const std::string& prefix = "") {
    return Card(Quoted(image) + " " + args, prefix);
  }
};

TEST_F(CardToolTest, HelpDocumentsTheCommands) {
  const ToolRun run = Card("--help");
  EXPECT_EQ(run.code, 0);
  for (const char* word : {"format [--no-ecc]", "ls [PATH]", "tree", "get [-r] [--force] PATH... [LOCAL]",
                           "put [-r] LOCAL... PATH", "mkdir [-p] PATH...", "rm [-r] PATH...", "rmdir PATH",
                           "mv PATH NEWNAME", "df", "check"})
    EXPECT_NE(run.out.find(word), std::string::npos) << word;
}

TEST_F(CardToolTest, FormatCreatesEightMebibyteImages) {
  EXPECT_EQ(OnCard("format").code, 0);
  EXPECT_EQ(temp.Read("card.ps2").size(), 8650752u);
  image = temp / "plain.ps2";
  EXPECT_EQ(OnCard("format --no-ecc").code, 0);
  EXPECT_EQ(temp.Read("plain.ps2").size(), 8388608u);
  EXPECT_EQ(OnCard("ls").out, "");
  EXPECT_EQ(OnCard("df").out, "8287232 (7.9 MiB)\n");  // 8093 KiB free
  EXPECT_EQ(OnCard("check").code, 0);
  // A link to an image elsewhere reaches the image.
  std::filesystem::create_directory(temp / "links");
  std::filesystem::create_symlink(temp / "card.ps2", temp / "links/card.ps2");
  image = temp / "links/card.ps2";
  EXPECT_EQ(OnCard("mkdir LINKED").code, 0);
  image = temp / "card.ps2";
  EXPECT_EQ(OnCard("tree").out, "/LINKED/\n");
}

TEST_F(CardToolTest, FilesAndFoldersRoundTrip) {
  ASSERT_EQ(OnCard("format").code, 0);
  temp.Write("local.bin", std::string(3000, 'q'));
  ASSERT_EQ(OnCard("mkdir /SAVES").code, 0);
  ASSERT_EQ(OnCard("put '" + (temp / "local.bin") + "' /SAVES/").code, 0);
  const ToolRun ls = OnCard("ls /SAVES");
  EXPECT_EQ(ls.code, 0);
  const std::regex line("f\t0x8417\t3000\t\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d\t"
                        "\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d\tlocal\\.bin\n");
  EXPECT_TRUE(std::regex_match(ls.out, line)) << ls.out;
  EXPECT_TRUE(std::regex_match(OnCard("ls").out, std::regex("d\t0x8427\t3\t.*\tSAVES\n"))) << OnCard("ls").out;
  EXPECT_EQ(OnCard("tree").out, "/SAVES/\n/SAVES/local.bin\n");
  ASSERT_EQ(OnCard("get /SAVES/local.bin '" + (temp / "back.bin") + "'").code, 0);
  EXPECT_EQ(temp.Read("back.bin"), std::string(3000, 'q'));
  EXPECT_EQ(OnCard("mv /SAVES/local.bin other.bin").code, 0);
  EXPECT_EQ(OnCard("tree").out, "/SAVES/\n/SAVES/other.bin\n");

  const ToolRun notEmpty = OnCard("rmdir /SAVES");
  EXPECT_EQ(notEmpty.code, 1);
  EXPECT_NE(notEmpty.err.find("not empty"), std::string::npos);
  EXPECT_EQ(OnCard("rm /SAVES/other.bin").code, 0);
  EXPECT_EQ(OnCard("rmdir /SAVES").code, 0);
  EXPECT_EQ(OnCard("tree").out, "");
  EXPECT_EQ(OnCard("check").code, 0);
}

TEST_F(CardToolTest, ErrorsNameWhatWentWrong) {
  ASSERT_EQ(OnCard("format").code, 0);
  struct Case {
    std::string args;
    int code;
    const char* message;
  } cases[] = {
      {"get /none", 1, "no such file"},
      {"rm /none", 1, "no such file"},
      {"mkdir /a/b", 1, "mkdir: /a/b: its folder /a is not there (mkdir -p makes it too)\n"},
      {"mkdir /" + std::string(33, 'x'), 1, "the name has 33 characters"},
      {"put /no/such/local /x", 1, "cannot open the local file"},
      {"frobnicate", 2, "wrong command"},
      {"ls / extra", 2, "wrong command"},
  };
  for (const Case& c : cases) {
    const ToolRun run = OnCard(c.args);
    EXPECT_EQ(run.code, c.code) << c.args;
    EXPECT_NE(run.err.find(c.message), std::string::npos) << c.args << ": " << run.err;
  }
  image = temp / "missing.ps2";
  EXPECT_NE(OnCard("ls").err.find("cannot open the image"), std::string::npos);
  temp.Write("odd.ps2", std::string(1000, '\0'));
  image = temp / "odd.ps2";
  EXPECT_NE(OnCard("ls").err.find("fits no card layout"), std::string::npos);
  temp.Write("blank.ps2", std::string(8388608, '\0'));
  image = temp / "blank.ps2";
  EXPECT_NE(OnCard("ls").err.find("not formatted"), std::string::npos);
  EXPECT_EQ(OnCard("check").code, 1);
}

TEST_F(CardToolTest, CheckReportsProblemsAndChangesNothing) {
  ASSERT_EQ(OnCard("format --no-ecc").code, 0);
  temp.Write("data", std::string(2500, 'd'));
  ASSERT_EQ(OnCard("put '" + (temp / "data") + "' /data").code, 0);
  std::string bytes = temp.Read("card.ps2");
  // Break the file's chain after its first cluster (relative 2, after the root's two;
  // FAT cluster 9) and mark an unused cluster allocated.
  const size_t fat = 9 * 1024;
  std::memcpy(&bytes[fat + 4 * 2], "\xFF\xFF\xFF\x7F", 4);
  std::memcpy(&bytes[fat + 4 * 100], "\xFF\xFF\xFF\xFF", 4);
  temp.Write("card.ps2", bytes);
  const ToolRun run = OnCard("check");
  EXPECT_EQ(run.code, 1);
  EXPECT_NE(run.out.find("/data: chain breaks at cluster 2"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("lost cluster 100 "), std::string::npos) << run.out;
  EXPECT_EQ(temp.Read("card.ps2"), bytes);
}


// A folder whose entries cannot be read for a damaged FAT is reported, never listed as
// shorter or empty.
TEST_F(CardToolTest, FoldersThatCannotBeReadFailTheListing) {
  const size_t indirect = 8 * 1024;  // the indirect FAT cluster of an 8 MiB card without spare areas
  const size_t fat = 9 * 1024;
  struct Damage {
    const char* what;
    size_t at;
    const char* bytes;
    const char* path;
  } damages[] = {
      {"indirect list garbage", indirect, "\xEE\xEE\xEE\xEE", "/"},
      // SAVE is made at relative cluster 1, the root grows into 2; SAVE's third entry is in 3.
      {"folder chain runs into a free cluster", fat + 4 * 1, "\xFF\xFF\xFF\x7F", "/SAVE"},
  };
  for (const Damage& d : damages) {
    SCOPED_TRACE(d.what);
    std::remove(image.c_str());
    ASSERT_EQ(OnCard("format --no-ecc").code, 0);
    temp.Write("data", "x");
    ASSERT_EQ(OnCard("mkdir /SAVE").code, 0);
    ASSERT_EQ(OnCard("put '" + (temp / "data") + "' /SAVE/data").code, 0);
    ASSERT_EQ(OnCard("ls /SAVE").code, 0);
    std::string bytes = temp.Read("card.ps2");
    std::memcpy(&bytes[d.at], d.bytes, 4);
    temp.Write("card.ps2", bytes);
    const ToolRun ls = OnCard(std::string("ls ") + d.path);
    EXPECT_EQ(ls.code, 1);
    EXPECT_NE(ls.err.find("cannot read the folder"), std::string::npos) << ls.err;
    const ToolRun tree = OnCard("tree");
    EXPECT_EQ(tree.code, 1);
    EXPECT_NE(tree.err.find("cannot read the folder"), std::string::npos) << tree.err;
  }
}

// A get that cannot deliver the recorded size from a sound chain fails, says why and
// leaves no local file under the target name.
TEST_F(CardToolTest, GetOfADamagedFileFailsAndLeavesNoLocalFile) {
  const size_t fat = 9 * 1024;    // FAT cluster of an 8 MiB card without spare areas
  const size_t root = 41 * 1024;  // the root folder: ".", "..", then the file
  struct Damage {
    const char* what;
    size_t at;
    const char* bytes;
  } damages[] = {
      {"chain ends early", fat + 4 * 3, "\xFF\xFF\xFF\xFF"},
      {"chain loops", fat + 4 * 4, "\x02\x00\x00\x80"},
      {"size 0xFFFFFFFF", root + 2 * 512 + 4, "\xFF\xFF\xFF\xFF"},
  };
  for (const Damage& d : damages) {
    SCOPED_TRACE(d.what);
    std::remove(image.c_str());
    ASSERT_EQ(OnCard("format --no-ecc").code, 0);
    temp.Write("data", std::string(3000, 'd'));  // clusters 2, 3 and 4
    ASSERT_EQ(OnCard("put '" + (temp / "data") + "' /data").code, 0);
    ASSERT_EQ(OnCard("get /data '" + (temp / "copy") + "'").code, 0);
    ASSERT_EQ(temp.Read("copy"), std::string(3000, 'd'));
    std::filesystem::remove(temp / "copy");
    std::string bytes = temp.Read("card.ps2");
    std::memcpy(&bytes[d.at], d.bytes, 4);
    temp.Write("card.ps2", bytes);
    const ToolRun run = OnCard("get /data '" + (temp / "copy") + "'");
    EXPECT_EQ(run.code, 1);
    EXPECT_NE(run.err.find("get: /data: the file is damaged"), std::string::npos) << run.err;
    EXPECT_FALSE(std::filesystem::exists(temp / "copy"));
    EXPECT_FALSE(std::filesystem::exists(temp / "copy.kestrel-part"));
  }
}


// The space check counts the cluster the folder grows by: a file as large as df says
// does not fit beside its new entry, and a put that fails leaves no entry.
TEST_F(CardToolTest, PutCountsTheFoldersGrowthAndLeavesNothingWhenItFails) {
  ASSERT_EQ(OnCard("format --no-ecc").code, 0);
  const long long free = std::stoll(OnCard("df").out);
  temp.Write("full", std::string(static_cast<size_t>(free), 'f'));
  const ToolRun run = OnCard("put '" + (temp / "full") + "' /full");
  EXPECT_EQ(run.code, 1);
  EXPECT_NE(run.err.find("not enough free space"), std::string::npos) << run.err;
  EXPECT_EQ(OnCard("ls").out, "");
  EXPECT_EQ(std::stoll(OnCard("df").out), free);
  temp.Write("fits", std::string(static_cast<size_t>(free - 1024), 'f'));
  EXPECT_EQ(OnCard("put '" + (temp / "fits") + "' /fits").code, 0);
  EXPECT_EQ(std::stoll(OnCard("df").out), 0);
  EXPECT_EQ(OnCard("check").code, 0);
}

// Formatting again would lose every file: a formatted card is refused without --force.
TEST_F(CardToolTest, FormatRefusesAFormattedCardWithoutForce) {
  ASSERT_EQ(OnCard("format").code, 0);
  ASSERT_EQ(OnCard("mkdir /SAVE").code, 0);
  const ToolRun again = OnCard("format");
  EXPECT_EQ(again.code, 1);
  EXPECT_NE(again.err.find("already holds a formatted card"), std::string::npos) << again.err;
  EXPECT_NE(OnCard("ls").out.find("\tSAVE\n"), std::string::npos);
  EXPECT_EQ(OnCard("format --force").code, 0);
  EXPECT_EQ(OnCard("ls").out, "");
  EXPECT_EQ(OnCard("format --bogus").code, 2);
}


// A put over an existing file writes the new contents beside the old and switches to
// them once complete: the old file is kept when there is no room for both.
TEST_F(CardToolTest, PutOverAFileKeepsItUntilTheNewContentsAreComplete) {
  ASSERT_EQ(OnCard("format --no-ecc").code, 0);
  temp.Write("old", std::string(3000, 'o'));
  temp.Write("new", std::string(5000, 'n'));
  ASSERT_EQ(OnCard("put '" + (temp / "old") + "' /f").code, 0);
  ASSERT_EQ(OnCard("put '" + (temp / "new") + "' /f").code, 0);
  ASSERT_EQ(OnCard("get /f '" + (temp / "got") + "'").code, 0);
  EXPECT_TRUE(temp.Read("got") == std::string(5000, 'n'));
  const std::string listing = OnCard("ls").out;
  EXPECT_EQ(listing.find("kestrel-put"), std::string::npos) << listing;
  EXPECT_EQ(OnCard("check").code, 0);

  // Fill the card but for four clusters: five new ones do not fit beside the old five.
  const long long free = std::stoll(OnCard("df").out);
  temp.Write("filler", std::string(static_cast<size_t>(free - 4 * 1024 - 1024), 'x'));
  ASSERT_EQ(OnCard("put '" + (temp / "filler") + "' /filler").code, 0);
  ASSERT_EQ(std::stoll(OnCard("df").out), 4 * 1024);
  temp.Write("newer", std::string(5000, 'm'));
  const ToolRun full = OnCard("put '" + (temp / "newer") + "' /f");
  EXPECT_EQ(full.code, 1);
  EXPECT_NE(full.err.find("the old file stays until the new one is complete"), std::string::npos) << full.err;
  ASSERT_EQ(OnCard("get --force /f '" + (temp / "got") + "'").code, 0);
  EXPECT_TRUE(temp.Read("got") == std::string(5000, 'n'));
  EXPECT_EQ(OnCard("check").code, 0);
}


// Reading commands work on a read-only image; an image that cannot be opened is named
// with the reason.
TEST_F(CardToolTest, ReadOnlyImagesAndReasonsForNotOpening) {
  ASSERT_EQ(OnCard("format").code, 0);
  temp.Write("data", std::string(2000, 'd'));
  ASSERT_EQ(OnCard("put '" + (temp / "data") + "' /data").code, 0);
  std::filesystem::create_directory(temp / "out");
  ASSERT_EQ(chmod(image.c_str(), 0444), 0);
  ASSERT_EQ(chmod(temp.path.c_str(), 0755), 0);
  ASSERT_EQ(chmod((temp / "out").c_str(), 0777), 0);
  // Root may write any file: the commands then run as an unprivileged user.
  const std::string asUser = geteuid() == 0 ? "setpriv --reuid=65534 --regid=65534 --clear-groups " : "";
  const std::string onImage = "'" + image + "' ";
  for (const std::string& command : std::vector<std::string>{"ls", "tree", "df", "check", "get /data '" + (temp / "out/data") + "'"}) {
    const ToolRun run = Card(onImage + command, asUser);
    EXPECT_EQ(run.code, 0) << command << ": " << run.err;
  }
  EXPECT_EQ(temp.Read("out/data"), std::string(2000, 'd'));
  const ToolRun denied = Card(onImage + "mkdir /X", asUser);
  EXPECT_NE(denied.err.find("cannot open the image: permission denied"), std::string::npos) << denied.err;
  const ToolRun missing = Card("'" + (temp / "missing.ps2") + "' ls");
  EXPECT_NE(missing.err.find("cannot open the image: missing"), std::string::npos) << missing.err;
  const ToolRun folder = Card("'" + (temp / "out") + "' ls");
  EXPECT_NE(folder.err.find("cannot open the image: a folder, not a file"), std::string::npos) << folder.err;
}

}  // namespace

namespace {

// Batch commands: several files and folders in one process, folders made on the way.
TEST_F(CardToolTest, BatchCommandsCopyAndRemoveWholeFolders) {
  ASSERT_EQ(OnCard("format --no-ecc").code, 0);
  temp.Write("src/GAME1/a.bin", std::string(3000, 'a'));
  temp.Write("src/GAME1/sub/b.bin", "bee");
  temp.Write("src/GAME2/c.bin", std::string(1500, 'c'));
  temp.Write("loose.txt", "loose");
  const ToolRun noR = OnCard("put " + Quoted(temp / "src/GAME1") + " /");
  EXPECT_EQ(noR.code, 1);
  EXPECT_NE(noR.err.find("is a folder (put -r copies folders)"), std::string::npos) << noR.err;
  ASSERT_EQ(OnCard("put -r " + Quoted(temp / "src/GAME1") + " " + Quoted(temp / "src/GAME2") + " " +
                   Quoted(temp / "loose.txt") + " /").code, 0);
  EXPECT_EQ(OnCard("tree").out,
            "/GAME1/\n/GAME1/a.bin\n/GAME1/sub/\n/GAME1/sub/b.bin\n/GAME2/\n/GAME2/c.bin\n/loose.txt\n");
  // Several sources need a folder to go into.
  EXPECT_EQ(OnCard("put " + Quoted(temp / "loose.txt") + " " + Quoted(temp / "loose.txt") + " /nofolder").code, 1);

  ASSERT_EQ(OnCard("get -r /GAME1 /GAME2 " + Quoted(temp.path)).code, 0);
  EXPECT_EQ(temp.Read("GAME1/a.bin"), std::string(3000, 'a'));
  EXPECT_EQ(temp.Read("GAME1/sub/b.bin"), "bee");
  EXPECT_EQ(temp.Read("GAME2/c.bin"), std::string(1500, 'c'));
  EXPECT_EQ(OnCard("get /GAME1 " + Quoted(temp.path)).code, 1);  // a folder needs -r

  ASSERT_EQ(OnCard("mkdir -p /NEW/DEEP/ER /GAME1").code, 0);
  EXPECT_NE(OnCard("tree").out.find("/NEW/DEEP/ER/\n"), std::string::npos);
  EXPECT_EQ(OnCard("mkdir /GAME1").code, 1);  // without -p an existing folder is an error
  const ToolRun folderRm = OnCard("rm /GAME1");
  EXPECT_EQ(folderRm.code, 1);
  EXPECT_NE(folderRm.err.find("is a folder"), std::string::npos);
  const long long freeBefore = std::stoll(OnCard("df").out);
  ASSERT_EQ(OnCard("rm -r /GAME1 /NEW").code, 0);
  EXPECT_EQ(OnCard("tree").out, "/GAME2/\n/GAME2/c.bin\n/loose.txt\n");
  // a.bin (3 clusters), b.bin (1), GAME1 (2: four entries), sub (2: three), NEW and DEEP
  // (2 each), ER (1: "." and ".." only)
  EXPECT_EQ(std::stoll(OnCard("df").out), freeBefore + 13 * 1024);
  for (const char* root : {"/", "//", "''"})
    EXPECT_NE(OnCard(std::string("rm -r ") + root).err.find("the root folder cannot be removed"), std::string::npos);
  EXPECT_EQ(OnCard("tree").out, "/GAME2/\n/GAME2/c.bin\n/loose.txt\n");
  EXPECT_EQ(OnCard("check").code, 0);
}

// A batch that does not fit is refused before its first write. The room counted is
// exact: the files' clusters, the new folder's two (four entries) and the root's growth
// by one (a third entry).
TEST_F(CardToolTest, APutBatchThatDoesNotFitWritesNothing) {
  ASSERT_EQ(OnCard("format --no-ecc").code, 0);
  const long long free = std::stoll(OnCard("df").out);
  const long long fileClusters = (free / 1024 - 3) / 2;
  temp.Write("big/one", std::string(static_cast<size_t>(fileClusters * 1024), '1'));
  temp.Write("big/two", std::string(static_cast<size_t>(fileClusters * 1024 + 1), '2'));  // a cluster more
  const ToolRun run = OnCard("put -r " + Quoted(temp / "big") + " /");
  EXPECT_EQ(run.code, 1);
  EXPECT_NE(run.err.find("nothing copied"), std::string::npos) << run.err;
  EXPECT_EQ(OnCard("tree").out, "");
  EXPECT_EQ(std::stoll(OnCard("df").out), free);
  // One byte less fills the card exactly.
  temp.Write("big/two", std::string(static_cast<size_t>(fileClusters * 1024), '2'));
  const ToolRun fits = OnCard("put -r " + Quoted(temp / "big") + " /");
  EXPECT_EQ(fits.code, 0) << fits.err;
  EXPECT_EQ(std::stoll(OnCard("df").out), 0);
  EXPECT_EQ(OnCard("check").code, 0);
}

// The card keeps Japan time (UTC+9); ls shows the host's zone, across a day and a
// leap-year month end.
TEST_F(CardToolTest, LsShowsStampsInTheHostsTimeZone) {
  ASSERT_EQ(OnCard("format --no-ecc").code, 0);
  temp.Write("f", "x");
  ASSERT_EQ(OnCard("put " + Quoted(temp / "f") + " /f").code, 0);
  const long entry = 41 * 1024 + 2 * 512;  // the root's third entry
  PatchFileBytes(image, entry + 0x08, std::string("\x00\x00\x00\x05\x01\x03\xD8\x07", 8));  // 2008-03-01 05:00:00
  PatchFileBytes(image, entry + 0x18, std::string("\x00\x1E\x2D\x17\x1F\x0C\xD8\x07", 8));  // 2008-12-31 23:45:30
  struct Zone {
    const char* tz;
    const char* line;
  } zones[] = {
      {"TZ=JST-9", "2008-03-01 05:00:00\t2008-12-31 23:45:30\tf\n"},
      {"TZ=UTC0", "2008-02-29 20:00:00\t2008-12-31 14:45:30\tf\n"},
      {"TZ=EST5", "2008-02-29 15:00:00\t2008-12-31 09:45:30\tf\n"},
  };
  for (const Zone& z : zones) {
    const std::string out = OnCard("ls", std::string(z.tz) + " ").out;
    EXPECT_NE(out.find(z.line), std::string::npos) << z.tz << ": " << out;
  }
  EXPECT_NE(Card("--help").out.find("host's time zone"), std::string::npos);
}

// get into a folder takes the file's name; an existing local file stays unless --force.
TEST_F(CardToolTest, GetWritesIntoFoldersAndKeepsExistingFiles) {
  ASSERT_EQ(OnCard("format --no-ecc").code, 0);
  temp.Write("data.bin", "card bytes");
  ASSERT_EQ(OnCard("put " + Quoted(temp / "data.bin") + " /data.bin").code, 0);
  std::filesystem::create_directory(temp / "out");
  ASSERT_EQ(OnCard("get /data.bin " + Quoted(temp / "out")).code, 0);
  EXPECT_EQ(temp.Read("out/data.bin"), "card bytes");
  temp.Write("out/data.bin", "local bytes");
  for (const std::string& target : {temp / "out", temp / "out/data.bin"}) {
    const ToolRun refused = OnCard("get /data.bin " + Quoted(target));
    EXPECT_EQ(refused.code, 1) << target;
    EXPECT_NE(refused.err.find("exists; add --force"), std::string::npos) << refused.err;
    EXPECT_EQ(temp.Read("out/data.bin"), "local bytes");
  }
  ASSERT_EQ(OnCard("get --force /data.bin " + Quoted(temp / "out")).code, 0);
  EXPECT_EQ(temp.Read("out/data.bin"), "card bytes");
}

// Names the card cannot hold or the browser cannot show are refused with the reason;
// lengths count characters.
TEST_F(CardToolTest, NamesAreRefusedWithTheReason) {
  ASSERT_EQ(OnCard("format --no-ecc").code, 0);
  std::string e33, e16;
  for (int i = 0; i < 33; ++i) e33 += "\xC3\xA9";  // é
  for (int i = 0; i < 16; ++i) e16 += "\xC3\xA9";  // 16 characters in 32 bytes
  struct Case {
    std::string name;
    const char* reason;
  } cases[] = {
      {std::string(33, 'x'), "the name has 33 characters; a card name holds at most 32"},
      {e33, "the name has 33 characters"},
      {e16, "holds \"\xC3\xA9\", which the console's browser cannot show"},
      {"tab\there", "control character"},
  };
  temp.Write("local", "l");
  for (const Case& c : cases) {
    for (const std::string& command : {"mkdir " + Quoted("/" + c.name), "put " + Quoted(temp / "local") + " " +
                                           Quoted("/" + c.name), "import " + Quoted(temp / "local") + " --as " +
                                           Quoted(c.name)}) {
      const ToolRun run = OnCard(command);
      EXPECT_EQ(run.code, 1) << command;
      EXPECT_NE(run.err.find(c.reason), std::string::npos) << command << ": " << run.err;
    }
  }
  EXPECT_EQ(OnCard("tree").out, "");
  ASSERT_EQ(OnCard("mkdir " + Quoted("/" + std::string(32, 'y'))).code, 0);
  EXPECT_NE(OnCard("mv /" + std::string(32, 'y') + " " + Quoted(e16)).err.find("cannot show"), std::string::npos);
}

// check verifies the spare codes and says what a single-bit correction would do.
TEST_F(CardToolTest, CheckVerifiesTheSpareAreaCodes) {
  ASSERT_EQ(OnCard("format").code, 0);
  temp.Write("data", std::string(3000, 'd'));  // clusters 43 to 45: pages 86 to 91
  ASSERT_EQ(OnCard("put " + Quoted(temp / "data") + " /data").code, 0);
  const ToolRun clean = OnCard("check");
  EXPECT_EQ(clean.code, 0) << clean.out;
  EXPECT_EQ(clean.out.find("spare codes"), std::string::npos) << clean.out;
  auto flip = [&](long offset, char mask) {
    const std::string byte = ReadFileBytes(image, offset, 1);
    PatchFileBytes(image, offset, std::string(1, static_cast<char>(byte[0] ^ mask)));
  };
  const long slot = 528;
  flip(86 * slot + 200, 0x20);        // page 86: byte 200, bit 5
  flip(87 * slot + 512 + 3, 0x04);    // page 87: a bit of the second quarter's code
  flip(88 * slot + 10, 0x03);         // page 88: two bits of one byte
  const ToolRun run = OnCard("check");
  EXPECT_EQ(run.code, 1);
  EXPECT_NE(run.out.find("page 86: the codes do not match; a single-bit correction would repair byte 200, bit 5"),
            std::string::npos) << run.out;
  EXPECT_NE(run.out.find("page 87: 1 stored code(s) have one wrong bit"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("page 88: the codes do not match in 1 quarter(s); more than one bit differs"),
            std::string::npos) << run.out;
  EXPECT_EQ(std::count(run.out.begin(), run.out.end(), '\n'), 3) << run.out;
}

// Both tools' help has one shape: a usage line, the commands, the exit status.
TEST(ToolHelp, CardAndDiskHelpShareOneStyle) {
  for (const char* tool : {"card", "hdd"}) {
    const ToolRun help = RunKestrel(std::string(tool) + " --help");
    EXPECT_EQ(help.code, 0);
    EXPECT_EQ(help.out.rfind(std::string("Usage: kestrel ") + tool + " IMAGE COMMAND [ARGS]\n", 0), 0u) << tool;
    EXPECT_NE(help.out.find("\nCommands:\n"), std::string::npos) << tool;
    EXPECT_NE(help.out.find("\nExit status: 0 success"), std::string::npos) << tool;
    const ToolRun wrong = RunKestrel(std::string(tool) + " image.img frobnicate");
    EXPECT_EQ(wrong.code, 2) << tool;
    EXPECT_NE(wrong.err.find(std::string("Try 'kestrel ") + tool + " --help'."), std::string::npos) << wrong.err;
  }
}

}  // namespace

namespace {

// On a card whose folder holds itself and whose superblock names an allocation end far
// beyond the image, tree names the folder once more, does not enter it again, and ends
// with status 1; check reports the damage and ends too.
TEST_F(CardToolTest, TreeEndsOnAFolderThatHoldsItself) {
  ASSERT_EQ(OnCard("format --no-ecc").code, 0);
  ASSERT_EQ(OnCard("mkdir -p /A/B").code, 0);
  std::string bytes = temp.Read("card.ps2");
  // The folder entries of A and B: 512-byte pages with the folder mode and the name.
  auto entryOf = [&](const char* name) {
    for (size_t at = 0; at + 512 <= bytes.size(); at += 512)
      if ((bytes[at] & 0x20) != 0 && bytes.compare(at + 0x40, std::strlen(name) + 1, name, std::strlen(name) + 1) == 0 &&
          bytes.compare(at + 0x40, 1, ".") != 0)
        return at;
    return std::string::npos;
  };
  const size_t a = entryOf("A");
  const size_t b = entryOf("B");
  ASSERT_NE(a, std::string::npos);
  ASSERT_NE(b, std::string::npos);
  bytes.replace(b + 0x10, 4, bytes, a + 0x10, 4);  // B's first cluster is A's
  bytes.replace(0x38, 4, "\xFF\xFF\xFF\x7F");       // the allocation end
  temp.Write("card.ps2", bytes);
  const ToolRun tree = OnCard("tree");
  EXPECT_EQ(tree.code, 1);
  EXPECT_EQ(tree.out, "/A/\n/A/B/\n");
  EXPECT_NE(tree.err.find("/A/B/: the folder is reached a second time"), std::string::npos) << tree.err;
  const ToolRun check = OnCard("check");
  EXPECT_EQ(check.code, 1);
  EXPECT_LT(check.out.size(), 4096u) << check.out;
}

// Names read from the card are printed escaped: a new line or an ESC in a name cannot
// split a listing's line or reach the terminal.
TEST_F(CardToolTest, NamesFromTheCardArePrintedEscaped) {
  ASSERT_EQ(OnCard("format --no-ecc").code, 0);
  ASSERT_EQ(OnCard("mkdir /SAVE").code, 0);
  temp.Write("f", "x");
  ASSERT_EQ(OnCard("put " + Quoted(temp / "f") + " /SAVE/AB").code, 0);
  std::string bytes = temp.Read("card.ps2");
  const size_t at = bytes.find(std::string("AB\0", 3));
  ASSERT_NE(at, std::string::npos);
  bytes.replace(at, 2, "\n\x1B");
  temp.Write("card.ps2", bytes);
  const ToolRun ls = OnCard("ls /SAVE");
  EXPECT_EQ(ls.code, 0);
  EXPECT_EQ(std::count(ls.out.begin(), ls.out.end(), '\n'), 1) << ls.out;
  EXPECT_NE(ls.out.find("\t\\x0A\\x1B\n"), std::string::npos) << ls.out;
  EXPECT_EQ(ls.out.find('\x1B'), std::string::npos);
  EXPECT_EQ(OnCard("tree").out, "/SAVE/\n/SAVE/\\x0A\\x1B\n");
}

}  // namespace

namespace {

// A looping chain is found within the clusters the image holds, not the billions a
// damaged superblock's allocation end names.
TEST_F(CardToolTest, ALoopingChainEndsAtTheImagesClustersWhateverTheSuperblockSays) {
  ASSERT_EQ(OnCard("format --no-ecc").code, 0);
  temp.Write("data", std::string(3000, 'd'));  // clusters 2, 3 and 4
  ASSERT_EQ(OnCard("put '" + (temp / "data") + "' /data").code, 0);
  PatchFileBytes(image, 9 * 1024 + 4 * 4, std::string("\x02\x00\x00\x80", 4));  // 4 leads back to 2
  PatchFileBytes(image, 0x38, "\xFF\xFF\xFF\x7F");                                // the allocation end
  // Bounded: a walk that took its bound from the superblock would run for hours.
  const ToolRun run = OnCard("get /data '" + (temp / "copy") + "'", "timeout 60 ");
  EXPECT_EQ(run.code, 1);
  EXPECT_NE(run.err.find("get: /data: the file is damaged"), std::string::npos) << run.err;
  EXPECT_EQ(OnCard("check", "timeout 60 ").code, 1);
}

}  // namespace
