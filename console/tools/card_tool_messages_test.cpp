// What the card tool says where a user goes wrong or the card is: which of the two
// causes a mkdir failed for, a damaged save in dir, mkicon's folder and title rules,
// and a save archive named where a card image belongs.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "tests/support/temp_folder.h"
#include "tests/support/tool_run.h"

namespace {

struct CardMessagesTest : ::testing::Test {
  TempFolder temp;
  std::string image = temp / "card.ps2";
  ToolRun OnCard(const std::string& args) { return RunKestrel("card " + Quoted(image) + " " + args); }
};

TEST_F(CardMessagesTest, MkdirSaysWhetherTheParentIsMissingOrTheCardFull) {
  ASSERT_EQ(OnCard("format --no-ecc").code, 0);
  const ToolRun noParent = OnCard("mkdir /a/b/c");
  EXPECT_EQ(noParent.code, 1);
  EXPECT_EQ(noParent.err, "kestrel card: mkdir: /a/b/c: its folder /a/b is not there (mkdir -p makes it too)\n");
  ASSERT_EQ(OnCard("mkdir -p /a/b/c").code, 0);
  // Fill the card but for one cluster: the root (".", "..", a) holds the new file's entry
  // without growing. /d then needs two clusters: its own entries and the root's fifth.
  const long long free = std::stoll(OnCard("df").out);
  temp.Write("fits", std::string(static_cast<size_t>(free - 1024), 'f'));
  ASSERT_EQ(OnCard("put '" + (temp / "fits") + "' /fits").code, 0);
  const ToolRun full = OnCard("mkdir /d");
  EXPECT_EQ(full.code, 1);
  EXPECT_EQ(full.err, "kestrel card: mkdir: /d: the card is full (1024 bytes free; a folder takes 1 to 2 KiB)\n");
}

// A folder whose entries cannot be read has no size: dir says the save is damaged.
TEST_F(CardMessagesTest, DirCallsASaveWhoseFolderCannotBeReadDamaged) {
  ASSERT_EQ(OnCard("format --no-ecc").code, 0);
  temp.Write("data", "x");
  ASSERT_EQ(OnCard("mkdir /SAVE").code, 0);
  ASSERT_EQ(OnCard("put '" + (temp / "data") + "' /SAVE/data").code, 0);
  // SAVE is made at relative cluster 1: its chain now runs into a free cluster.
  std::string bytes = temp.Read("card.ps2");
  std::memcpy(&bytes[9 * 1024 + 4 * 1], "\xFF\xFF\xFF\x7F", 4);
  temp.Write("card.ps2", bytes);
  const ToolRun dir = OnCard("dir");
  EXPECT_NE(dir.out.find("SAVE\tdamaged (check says where)\t-\n"), std::string::npos) << dir.out;
  EXPECT_EQ(dir.out.find("-1"), std::string::npos) << dir.out;
}

TEST_F(CardMessagesTest, DirShowsTheWholeTitleMkiconWrote) {
  ASSERT_EQ(OnCard("format").code, 0);
  ASSERT_EQ(OnCard("mkdir /SAVE").code, 0);
  const std::string title = "Thirty-three characters in a row!";
  ASSERT_EQ(title.size(), 33u);
  ASSERT_EQ(OnCard("mkicon /SAVE '" + title + "' 'HI'").code, 0);
  const ToolRun dir = OnCard("dir");
  EXPECT_NE(dir.out.find("\t" + title + "\n"), std::string::npos) << dir.out;
  EXPECT_NE(dir.out.find(" bytes free ("), std::string::npos) << dir.out;
}

TEST_F(CardMessagesTest, MkiconNamesAFolderOnTheCardAndRefusesTitlesItCannotWrite) {
  ASSERT_EQ(OnCard("format").code, 0);
  ASSERT_EQ(OnCard("mkdir /SAVE").code, 0);
  const std::string local = temp / "LOCALSAVE";
  temp.Write("LOCALSAVE/x", "x");
  const ToolRun localFolder = OnCard("mkicon '" + local + "' Title Text");
  EXPECT_EQ(localFolder.code, 1);
  EXPECT_NE(localFolder.err.find(": no such folder on the card (FOLDER names a folder on the card, not the local "
                                 "folder " + local + "; put -r copies that one onto the card)\n"),
            std::string::npos)
      << localFolder.err;
  const struct {
    const char* title;
    const char* reason;
  } refused[] = {
      {"Caf\xC3\xA9", "byte 0xC3 is not one"},
      {"a,b", "\",\" is not one"},
      {"x~y", "\"~\" is not one"},
  };
  for (const auto& r : refused) {
    const ToolRun run = OnCard(std::string("mkicon /SAVE '") + r.title + "' Text");
    EXPECT_EQ(run.code, 1) << r.title;
    EXPECT_NE(run.err.find("mkicon: the title holds letters, digits, blanks and the signs"), std::string::npos)
        << run.err;
    EXPECT_NE(run.err.find(r.reason), std::string::npos) << run.err;
  }
  EXPECT_EQ(OnCard("ls /SAVE").out, "");  // nothing was written
  EXPECT_EQ(OnCard("mkicon /SAVE 'A [b]-c.d+e*f/g!h' Text").code, 0);
}

// A save archive named as the image is recognised: the tool says to import it, and a
// format never writes over it.
TEST_F(CardMessagesTest, ASaveArchiveInPlaceOfTheImageIsNamedSo) {
  const std::string archive = std::string(512, 'p');
  temp.Write("GAME.psu", archive);
  temp.Write("OTHER.MAX", archive);
  for (const char* command : {"ls", "format --force", "dir"}) {
    const ToolRun run = RunKestrel("card " + Quoted(temp / "GAME.psu") + " " + std::string(command));
    EXPECT_EQ(run.code, 1) << command;
    EXPECT_EQ(run.err, "kestrel card: " + (temp / "GAME.psu") + " is a save archive, not a memory-card image; "
                       "`kestrel card CARD.ps2 import " + (temp / "GAME.psu") + "` puts its save onto the card CARD.ps2\n");
  }
  EXPECT_EQ(temp.Read("GAME.psu"), archive);
  EXPECT_NE(RunKestrel("card " + Quoted(temp / "OTHER.MAX") + " ls").err.find("is a save archive"), std::string::npos);
}

}  // namespace
