// The card tool's save commands: dir, export, import and mkicon, on the archive code of
// the browser.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "tests/support/temp_folder.h"
#include "tests/support/tool_run.h"

namespace {

// Runs card commands against an image in a temporary folder and judges them by exit code, output
// and the files they leave. gtest builds a new fixture for each test, so every test formats its
// own card.ps2 first, and later commands see earlier ones only through that image. Header lays out
// archive entries byte by byte, which checks import against hand-made input instead of against
// what export wrote.
struct CardSavesTest : ::testing::Test {
  TempFolder temp;

  // Only the image path is quoted here; args goes in as written, so callers wrap host paths with
  // At.
  ToolRun Card(const std::string& image, const std::string& args, const std::string& prefix = "") {
    return RunKestrel("card " + Quoted(temp / image) + " " + args, false, prefix);
  }
  std::string At(const std::string& name) { return "'" + (temp / name) + "'"; }
};

// A 512-byte archive header written out by hand.
std::string Header(uint16_t mode, uint32_t size, const std::string& name) {
  std::string h(512, '\0');
  h[0] = static_cast<char>(mode & 0xFF);
  h[1] = static_cast<char>(mode >> 8);
  // Lowest byte first: 1024 (0x400) is stored as 00 04 00 00.
  for (int i = 0; i < 4; ++i) h[4 + i] = static_cast<char>((size >> (8 * i)) & 0xFF);
  // The explicit length 8 is needed because the first byte is zero and would end a C string at
  // once. From the second byte on: 0x3A = 58 s, 0x3B = 59 min, 0x17 = 23 h, day 28, month 2, then
  // 0x07D8 = 2008.
  h.replace(0x08, 8, std::string("\x00\x3A\x3B\x17\x1C\x02\xD8\x07", 8));  // 2008-02-28 23:59:58
  h.replace(0x18, 8, std::string("\x00\x09\x05\x0C\x01\x03\xD8\x07", 8));  // 2008-03-01 12:05:09
  // Replacing exactly name.size() bytes keeps the header at 512; the zeros behind the name end it.
  h.replace(0x40, name.size(), name);
  return h;
}

TEST_F(CardSavesTest, AnImportedArchiveExportsToTheSameBytes) {
  // The folder's size field counts entries: ".", "..", DATA and MORE make 4. DATA's 3 bytes take
  // 1021 of padding to reach 1024, while MORE fills its block and gets none. Export must recreate
  // the 0xFF padding to match.
  const std::string archive = Header(0x8427, 4, "BESLES-12345") + Header(0x8427, 0, ".") + Header(0x8427, 0, "..") +
                              Header(0x8497, 3, "DATA") + "abc" + std::string(1021, '\xFF') +
                              Header(0x8417, 1024, "MORE") + std::string(1024, 'm');
  temp.Write("in.psu", archive);
  ASSERT_EQ(Card("card.ps2", "format").code, 0);
  const ToolRun imported = Card("card.ps2", "import " + At("in.psu"));
  ASSERT_EQ(imported.code, 0) << imported.err;
  EXPECT_EQ(Card("card.ps2", "ls BESLES-12345", "TZ=JST-9 ").out,  // the card's own Japan time
            "f\t0x8497\t3\t2008-02-28 23:59:58\t2008-03-01 12:05:09\tDATA\n"
            "f\t0x8417\t1024\t2008-02-28 23:59:58\t2008-03-01 12:05:09\tMORE\n");
  ASSERT_EQ(Card("card.ps2", "export BESLES-12345 " + At("out.psu")).code, 0);
  EXPECT_TRUE(temp.Read("out.psu") == archive);
  // A second import of the same save is refused; under another name it is taken.
  const ToolRun again = Card("card.ps2", "import " + At("in.psu"));
  EXPECT_EQ(again.code, 1);
  EXPECT_NE(again.err.find("a folder of that name exists"), std::string::npos) << again.err;
  EXPECT_EQ(Card("card.ps2", "import " + At("in.psu") + " --as COPY").code, 0);
  const ToolRun dir = Card("card.ps2", "dir");
  // 1027 is 3 + 1024, the file sizes without padding. A save's 4 clusters are two for its four
  // 512-byte entries and one per file, leaving 8084 * 1024 = 8278016 bytes.
  EXPECT_EQ(dir.out.substr(0, dir.out.find("bytes free")),
            "BESLES-12345\t1027\t-\nCOPY\t1027\t-\n" + std::to_string((8093 - 2 * 4 - 1) * 1024) + " ");  // each save 4 clusters, the root one more
}

TEST_F(CardSavesTest, ADamagedArchiveIsRefusedWithAMessage) {
  ASSERT_EQ(Card("card.ps2", "format").code, 0);
  // The count of 3 agrees with the entries, so the name with its slashes is what the expected
  // message is about.
  temp.Write("evil.psu", Header(0x8427, 3, "EVIL") + Header(0x8427, 0, ".") + Header(0x8427, 0, "..") +
                             Header(0x8497, 4, "../../x") + "boom");
  const ToolRun run = Card("card.ps2", "import " + At("evil.psu"));
  EXPECT_EQ(run.code, 1);
  EXPECT_NE(run.err.find("not a plain file name"), std::string::npos) << run.err;
  // The empty listing shows that the refused import left no EVIL folder behind.
  EXPECT_EQ(Card("card.ps2", "ls").out, "");
  EXPECT_EQ(Card("card.ps2", "check").code, 0);
  EXPECT_EQ(Card("card.ps2", "export NONE").code, 1);
  // A missing archive is named once, as the user gave it.
  const ToolRun missing = Card("card.ps2", "import nofile.psu");
  EXPECT_EQ(missing.code, 1);
  EXPECT_EQ(missing.err, "kestrel card: import: nofile.psu: cannot open the file (No such file or directory)\n");
}

TEST_F(CardSavesTest, MkiconWritesBothFilesAndDirShowsTheTitle) {
  ASSERT_EQ(Card("card.ps2", "format").code, 0);
  ASSERT_EQ(Card("card.ps2", "mkdir SAVE").code, 0);
  ASSERT_EQ(Card("card.ps2", "mkicon SAVE 'My Save: 1' ''").code, 0);
  // The expected line is 21 characters long. Its 1316 bytes are the 352 of icon.icn plus 964 for
  // the other file.
  EXPECT_EQ(Card("card.ps2", "dir").out.substr(0, 21), "SAVE\t1316\tMy Save: 1\n");
  ASSERT_EQ(Card("card.ps2", "get SAVE/icon.icn " + At("icon.icn")).code, 0);
  EXPECT_EQ(temp.Read("icon.icn").size(), 352u);  // an empty text: one run
  EXPECT_EQ(Card("card.ps2", "mkicon SAVE '" + std::string(34, 't') + "' x").code, 1);
  EXPECT_EQ(Card("card.ps2", "mkicon NONE t x").code, 1);
}

}  // namespace

namespace {

// A failed export keeps the archive that was there: the new one is written beside and
// takes the name only when complete.
TEST_F(CardSavesTest, AFailedExportKeepsTheArchiveThereBefore) {
  ASSERT_EQ(Card("card.ps2", "format --no-ecc").code, 0);
  ASSERT_EQ(Card("card.ps2", "mkdir /SAVE").code, 0);
  temp.Write("data", std::string(3000, 'd'));  // DATA takes relative clusters 4 to 6
  ASSERT_EQ(Card("card.ps2", "put " + At("data") + " /SAVE/DATA").code, 0);
  ASSERT_EQ(Card("card.ps2", "export /SAVE " + At("good.psu")).code, 0);
  const std::string good = temp.Read("good.psu");
  ASSERT_EQ(good.size(), 4u * 512 + 3072);
  // The chain of DATA ends after its first cluster.
  PatchFileBytes(temp / "card.ps2", 9 * 1024 + 4 * 4, "\xFF\xFF\xFF\xFF");
  const ToolRun run = Card("card.ps2", "export /SAVE " + At("good.psu"));
  EXPECT_EQ(run.code, 1);
  EXPECT_NE(run.err.find("DATA: the file cannot be read whole"), std::string::npos) << run.err;
  EXPECT_EQ(temp.Read("good.psu"), good);
  EXPECT_FALSE(std::filesystem::exists(temp / "good.psu.kestrel-part"));
  // A sound export replaces it.
  PatchFileBytes(temp / "card.ps2", 9 * 1024 + 4 * 4, "\x05\x00\x00\x80");
  temp.Write("data", std::string(3000, 'e'));
  ASSERT_EQ(Card("card.ps2", "put " + At("data") + " /SAVE/DATA").code, 0) << Card("card.ps2", "check").out;
  EXPECT_EQ(Card("card.ps2", "export /SAVE " + At("good.psu")).code, 0);
  EXPECT_NE(temp.Read("good.psu").find(std::string(3000, 'e')), std::string::npos);
  EXPECT_FALSE(std::filesystem::exists(temp / "good.psu.kestrel-part"));
}

// A format that fails while making a new image leaves no image (and no piece of one).
TEST_F(CardSavesTest, AFormatThatCannotMakeItsImageLeavesNone) {
  const ToolRun run = Card("new.ps2", "format", "ulimit -f 64; ");
  EXPECT_NE(run.code, 0);
  EXPECT_FALSE(std::filesystem::exists(temp / "new.ps2"));
  ASSERT_EQ(Card("new.ps2", "format").code, 0);
  EXPECT_EQ(std::filesystem::file_size(temp / "new.ps2"), 8650752u);
  EXPECT_FALSE(std::filesystem::exists(temp / "new.ps2.kestrel-new"));  // the piece left is cleared
  EXPECT_EQ(Card("new.ps2", "check").code, 0);
}

}  // namespace
