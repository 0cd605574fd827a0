// The card tool with archives of every format, as a user runs it: several imported in
// one call, each whole or not at all; exports of several saves as .psu or .max read back
// byte for byte; `kestrel save` listing an archive without a card; the mode flags.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tests/support/save_archives.h"
#include "tests/support/temp_folder.h"
#include "tests/support/tool_run.h"

namespace {

using namespace save_archives;

struct CardArchivesTest : ::testing::Test {
  TempFolder temp;

  void SetUp() override { ASSERT_EQ(Card("format").code, 0); }
  ToolRun Card(const std::string& args, const std::string& prefix = "") {
    return RunKestrel("card " + Quoted(temp / "card.ps2") + " " + args, false, prefix);
  }
  std::string At(const std::string& name) { return Quoted(temp / name); }
  void Write(const std::string& name, const Bytes& bytes) { temp.Write(name, Text(bytes)); }
};

TEST_F(CardArchivesTest, EveryFormatImportsInOneCallByteForByte) {
  // Named without their extensions: the contents tell the formats apart.
  Write("a", MaxArchive());
  Write("b", CbsArchive());
  Write("c", SharkArchive());
  Write("d", PsvArchive());
  const ToolRun first = Card("import " + At("a"));
  ASSERT_EQ(first.code, 0) << first.err;
  ASSERT_EQ(Card("mv BESLES-12345 FROM-MAX").code, 0);
  for (const char* name : {"b", "c", "d"}) {
    SCOPED_TRACE(name);
    const ToolRun run = Card("import " + At(name));
    ASSERT_EQ(run.code, 0) << run.err;
    EXPECT_EQ(Card("ls BESLES-12345", "TZ=JST-9 ").out,  // the card's own Japan time, as stored
              "f\t0x8497\t300\t2024-05-06 07:08:09\t2024-05-07 01:02:03\ticon.sys\n"
              "f\t0x8417\t21\t2024-05-06 07:08:09\t2024-05-07 01:02:03\tDATA\n");
    ASSERT_EQ(Card("get BESLES-12345/DATA " + At(std::string("data-") + name)).code, 0);
    EXPECT_EQ(temp.Read(std::string("data-") + name), kData);
    ASSERT_EQ(Card("rm -r BESLES-12345").code, 0);
  }
  // .max keeps no modes or times: 0x8417 and the card's time of the import.
  const std::string ls = Card("ls FROM-MAX").out;
  EXPECT_EQ(ls.substr(0, 11), "f\t0x8417\t30");
  EXPECT_EQ(ls.find("1999"), std::string::npos);
  EXPECT_EQ(Card("dir").out.substr(0, 18), "FROM-MAX\t321\tTest\n");
}

TEST_F(CardArchivesTest, ADamagedArchiveAmongSeveralWritesNothingOfItself) {
  Write("good.cbs", CbsArchive());
  Bytes damaged = SharkArchive();
  damaged[damaged.size() - 30] ^= 1;  // a byte of DATA: the trailer no longer matches
  Write("bad.sps", damaged);
  Bytes renamed = PsvArchive();
  Put(&renamed, 0x80, std::string("OTHER-SAVE\0\0", 12));
  Write("other.psv", renamed);
  const ToolRun run = Card("import " + At("bad.sps") + " " + At("good.cbs") + " " + At("other.psv"));
  EXPECT_EQ(run.code, 1);
  EXPECT_NE(run.err.find("bad.sps: refused: the SharkPort file's checksum is wrong"), std::string::npos) << run.err;
  EXPECT_EQ(Card("tree").out,
            "/BESLES-12345/\n/BESLES-12345/icon.sys\n/BESLES-12345/DATA\n/OTHER-SAVE/\n/OTHER-SAVE/icon.sys\n"
            "/OTHER-SAVE/DATA\n");
  // The same save again: the folder exists, nothing changes.
  const ToolRun again = Card("import " + At("good.cbs"));
  EXPECT_EQ(again.code, 1);
  EXPECT_NE(again.err.find("a folder of that name exists"), std::string::npos) << again.err;
  EXPECT_EQ(Card("check").code, 0);
  EXPECT_EQ(Card("import " + At("good.cbs") + " " + At("other.psv") + " --as X").code, 2);  // --as is for one
}

TEST_F(CardArchivesTest, ExportsOfEverySaveReadBackByteForByte) {
  Write("in.cbs", CbsArchive());
  ASSERT_EQ(Card("import " + At("in.cbs")).code, 0);
  ASSERT_EQ(Card("import " + At("in.cbs") + " --as SECOND").code, 0);
  std::filesystem::create_directory(temp / "out");
  for (const char* format : {"psu", "max"}) {
    SCOPED_TRACE(format);
    const ToolRun run = Card(std::string("export --all --format ") + format + " -d " + At("out"));
    ASSERT_EQ(run.code, 0) << run.err;
    const std::string first = temp / ("out/BESLES-12345." + std::string(format));
    ASSERT_TRUE(std::filesystem::exists(first));
    ASSERT_TRUE(std::filesystem::exists(temp / ("out/SECOND." + std::string(format))));
    const ToolRun listed = RunKestrel("save " + Quoted(first));
    ASSERT_EQ(listed.code, 0) << listed.err;
    EXPECT_NE(listed.out.find("title\tTest\n"), std::string::npos) << listed.out;
    EXPECT_NE(listed.out.find("\t21\t"), std::string::npos) << listed.out;
    ASSERT_EQ(Card("import " + Quoted(first) + " --as BACK").code, 0);
    ASSERT_EQ(Card("get BACK/DATA " + At(std::string("back-") + format)).code, 0);
    EXPECT_EQ(temp.Read(std::string("back-") + format), kData);
    ASSERT_EQ(Card("rm -r BACK").code, 0);
  }
  // A .psu keeps every record: exported, imported and exported again, the same bytes.
  ASSERT_EQ(Card("export BESLES-12345 " + At("one.psu")).code, 0);  // the older form
  ASSERT_EQ(Card("import " + At("one.psu") + " --as THIRD").code, 0);
  ASSERT_EQ(Card("export THIRD -o " + At("two.psu")).code, 0);
  const std::string one = temp.Read("one.psu");
  std::string two = temp.Read("two.psu");
  two.replace(0x40, 12, std::string("BESLES-12345"));  // the folder's name is the one difference
  EXPECT_TRUE(one == two);
  EXPECT_EQ(one.size(), 3 * 512 + 512 + 1024 + 512 + 1024u);
  // An existing archive is replaced whole; no scratch file stays.
  temp.Write("one.psu", "old contents");
  ASSERT_EQ(Card("export BESLES-12345 -o " + At("one.psu")).code, 0);
  EXPECT_TRUE(temp.Read("one.psu") == one);
  EXPECT_FALSE(std::filesystem::exists(temp / "one.psu.kestrel-part"));
  const ToolRun missing = Card("export NOSUCH BESLES-12345 -d " + At("out"));
  EXPECT_EQ(missing.code, 1);
  EXPECT_NE(missing.err.find("NOSUCH: no such save folder"), std::string::npos) << missing.err;
}

TEST_F(CardArchivesTest, LongNamesComeFromTheGameTitle) {
  Write("in.psv", PsvArchive());
  ASSERT_EQ(Card("import " + At("in.psv")).code, 0);
  ASSERT_EQ(Card("export BESLES-12345 --long-names --format max -d " + Quoted(temp.path)).code, 0);
  EXPECT_TRUE(std::filesystem::exists(temp / "BESLES-12345_Test.max"));
}

TEST_F(CardArchivesTest, SaveListsAnArchiveWithoutACard) {
  Write("x.sps", SharkArchive());
  const ToolRun run = RunKestrel("save " + At("x.sps"), false, "TZ=JST-9 ");
  ASSERT_EQ(run.code, 0) << run.err;
  EXPECT_EQ(run.out,
            "format\tsps/xps\n"
            "folder\t0x8427\t2024-05-06 07:08:09\t2024-05-07 01:02:03\tBESLES-12345\n"
            "title\tTest\n"
            "archive title\tTest\n"
            "f\t0x8497\t300\t2024-05-06 07:08:09\t2024-05-07 01:02:03\ticon.sys\n"
            "f\t0x8417\t21\t2024-05-06 07:08:09\t2024-05-07 01:02:03\tDATA\n"
            "2 files, 321 bytes\n");
  EXPECT_EQ(RunKestrel("card info " + At("x.sps"), false, "TZ=JST-9 ").out, run.out);
  const Bytes max = MaxArchive();
  Write("cut.max", Bytes(max.begin(), max.begin() + 40));
  const ToolRun cut = RunKestrel("save " + At("cut.max"));
  EXPECT_EQ(cut.code, 1);
  EXPECT_EQ(cut.err, "kestrel save: " + (temp / "cut.max") + ": refused: the .max archive is shorter than its header\n");
}

TEST_F(CardArchivesTest, SetAndClearChangeOnlyTheNamedBits) {
  Write("in.cbs", CbsArchive());
  ASSERT_EQ(Card("import " + At("in.cbs")).code, 0);
  ASSERT_EQ(Card("set --protected --hidden BESLES-12345/DATA").code, 0);
  EXPECT_EQ(Card("ls BESLES-12345/DATA").out.substr(0, 8), "f\t0xA41F");  // 0x8417 | 0x0008 | 0x2000
  ASSERT_EQ(Card("clear -w --mode 0x2000 BESLES-12345/DATA").code, 0);
  EXPECT_EQ(Card("ls BESLES-12345/DATA").out.substr(0, 8), "f\t0x841D");
  ASSERT_EQ(Card("set --psx --pocketstation BESLES-12345").code, 0);
  EXPECT_EQ(Card("ls").out.substr(0, 8), "d\t0x9C27");  // 0x8427 | 0x1000 | 0x0800
  const ToolRun structural = Card("clear --mode 0x8000 BESLES-12345");
  EXPECT_EQ(structural.code, 1);
  EXPECT_NE(structural.err.find("say what an entry is"), std::string::npos) << structural.err;
  EXPECT_EQ(Card("set --protected NOSUCH").code, 1);
  EXPECT_EQ(Card("set BESLES-12345").code, 2);  // no flag
}

}  // namespace
