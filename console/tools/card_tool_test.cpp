#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "tests/support/temp_folder.h"

namespace {

struct ToolRun {
  int code;
  std::string out;
  std::string err;
};

struct CardToolTest : ::testing::Test {
  TempFolder temp;
  std::string image = temp / "card.ps2";

  ToolRun Card(const std::string& args, const std::string& prefix = "") {
    const std::string command = prefix + KESTREL_BINARY + " card " + args + " 2>" +
                                (temp / "stderr.txt");
    ToolRun run{};
    std::FILE* pipe = popen(command.c_str(), "r");
    char buffer[4096];
    size_t got;
    while ((got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) run.out.append(buffer, got);
    const int status = pclose(pipe);
    run.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    run.err = temp.Read("stderr.txt");
    return run;
  }
  ToolRun OnCard(const std::string& args) { return Card("'" + image + "' " + args); }
};

TEST_F(CardToolTest, HelpDocumentsTheCommands) {
  const ToolRun run = Card("--help");
  EXPECT_EQ(run.code, 0);
  for (const char* word : {"format [--no-ecc]", "ls [PATH]", "tree", "get PATH [LOCALFILE]",
                           "put LOCALFILE PATH", "mkdir PATH", "rm PATH", "rmdir PATH",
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
  EXPECT_EQ(OnCard("df").out, std::to_string(8093 * 1024) + "\n");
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
      {"mkdir /a/b", 1, "cannot make the folder"},
      {"mkdir /" + std::string(33, 'x'), 1, "longer than 32"},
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
  ASSERT_EQ(OnCard("get /f '" + (temp / "got") + "'").code, 0);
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
