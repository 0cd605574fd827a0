// psuPaste of archives of the other formats onto a memory card: imported as a .psu is
// (the same questions, the same refusals, nothing written of a damaged one), and their
// game titles shown in the browser.
#include <gtest/gtest.h>

#include <string>

#include "main/browser/fileops/delete_entry.h"
#include "main/browser/listing/game_title.h"
#include "tests/support/paste_fixture.h"
#include "tests/support/save_archives.h"

namespace {

using namespace save_archives;

struct SavePasteTest : PasteFixture {
  int Import(const std::string& name) {
    PasteJob job = Job(kPasteImport);
    const FileEntry archive = Entry("mass:/", name);
    const int result = PasteClipboard(job, "mc1:/", "mass:/", &archive, 1, false);
    failure = job.failure;
    return result;
  }
  std::string failure;
};

TEST_F(SavePasteTest, EachFormatPastesOntoACardWithItsRecords) {
  const struct {
    const char* file;
    Bytes archive;
    bool keepsRecords;
  } cases[] = {{"a.max", MaxArchive(), false}, {"b.cbs", CbsArchive(), true}, {"c.xps", SharkArchive(), true},
               {"d.psv", PsvArchive(), true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    Write(std::string("mass/") + c.file, Text(c.archive));
    char title[128];
    ASSERT_EQ(ReadGameTitle("mass:/", Entry("mass:/", c.file), title), 0);
    EXPECT_STREQ(title, "Test");
    ASSERT_EQ(Import(c.file), 0) << failure;
    EXPECT_EQ(Names("mc1:/BESLES-12345/"), (std::vector<std::string>{"icon.sys", "DATA"}));
    EXPECT_EQ(Get("mc1:/BESLES-12345/DATA"), kData);
    const FileEntry data = Entry("mc1:/BESLES-12345/", "DATA");
    if (c.keepsRecords) {
      EXPECT_EQ(data.stats.AttrFile, 0x8417);
      EXPECT_EQ(data.stats._Modify.Year, 2024);
      EXPECT_EQ(data.stats._Modify.Day, 7);
      EXPECT_EQ(Entry("mc1:/", "BESLES-12345").stats._Create.Sec, 9);
    } else {  // .max keeps no times: the card's own, never an all-zero stamp
      EXPECT_NE(data.stats._Modify.Year, 0);
      EXPECT_NE(data.stats._Create.Month, 0);
    }
    // Pasted again: the question of an existing save, and with yes the save replaced whole.
    PasteScreensDouble::questions.clear();
    ASSERT_EQ(Import(c.file), 0) << failure;
    ASSERT_EQ(PasteScreensDouble::questions.size(), 1u);
    EXPECT_NE(PasteScreensDouble::questions[0].find("BESLES-12345"), std::string::npos);
    EXPECT_EQ(Names("mc1:/BESLES-12345/"), (std::vector<std::string>{"icon.sys", "DATA"}));
    ASSERT_EQ(DeleteEntry("mc1:/", Entry("mc1:/", "BESLES-12345")), 0);
  }
}

TEST_F(SavePasteTest, ADamagedArchiveIsRefusedAndWritesNothing) {
  Bytes damaged = CbsArchive();
  damaged[0x128 + 40] ^= 0x10;
  Write("mass/bad.cbs", Text(damaged));
  EXPECT_LT(Import("bad.cbs"), 0);
  EXPECT_NE(failure.find("compressed data"), std::string::npos) << failure;
  EXPECT_TRUE(Names("mc1:/").empty());
  // A file of no archive format with another extension is copied as a plain file.
  Write("mass/notes.max", "just text");
  ASSERT_EQ(Import("notes.max"), 0) << failure;
  EXPECT_EQ(Get("mc1:/notes.max"), "just text");
}

}  // namespace
