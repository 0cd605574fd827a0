// Save archives: export byte for byte, import back, and archives of other tools or of
// hostile makers.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "main/browser/fileops/copy_entry.h"
#include "main/browser/saves/psu_archive.h"
#include "main/browser/saves/psu_format.h"
#include "tests/support/paste_fixture.h"

namespace {

// A 512-byte header written out by hand from the layout.
std::string Header(uint16_t mode, uint32_t size, const std::string& created, const std::string& modified,
                   const std::string& name) {
  // Built without EncodePsuHeader, so a mistake in the encoder's offsets or byte order shows up as
  // a difference instead of being repeated in the expectation.
  std::string h(512, '\0');
  h[0] = static_cast<char>(mode & 0xFF);
  h[1] = static_cast<char>(mode >> 8);
  for (int i = 0; i < 4; ++i) h[4 + i] = static_cast<char>((size >> (8 * i)) & 0xFF);
  h.replace(0x08, 8, created);
  h.replace(0x18, 8, modified);
  // Replaces exactly as many bytes as the name has, which keeps the header at 512.
  h.replace(0x40, name.size(), name);
  return h;
}

// Time stamps as stored: reserved, second, minute, hour, day, month, year (LE).
const std::string kFolderCreated("\x00\x3A\x3B\x17\x1C\x02\xD8\x07", 8);   // 2008-02-28 23:59:58
// The explicit length of 8 is needed because the first byte is zero and would otherwise end the
// string at once. The last two bytes, D8 07, are 0x07D8, the year 2008.
const std::string kFolderModified("\x00\x09\x05\x0C\x01\x03\xD8\x07", 8);  // 2008-03-01 12:05:09
// The index goes into the month: 0 gives 2007-01-02 03:04:05 and 1 gives 2007-02-02, so headers
// swapped between files would be noticed.
std::string FileCreated(int i) { return std::string("\x00\x05\x04\x03\x02", 5) + char(1 + i) + "\xD7\x07"; }
// Here the index goes into the day: 0 gives 2007-06-07 08:09:10 and 1 gives 2007-06-08.
std::string FileModified(int i) { return std::string("\x00\x0A\x09\x08", 4) + char(7 + i) + "\x06\xD7\x07"; }

// Gives each test a fresh save SAVE01 on mc0: and short ways to paste it out to an archive or to
// paste an archive into a card. Both go through PasteClipboard, so the tests cover the whole paste
// path and not just the header functions.
struct PsuPasteTest : PasteFixture {
  // The three sizes sit around the 1024-byte block: well below it, exactly on it and one byte over
  // it.
  std::string a = std::string(10, 'a');
  std::string b = std::string(1024, 'b');
  std::string c = std::string(1025, 'c');

  void SetUp() override {
    PasteFixture::SetUp();
    MakeSave("mc0:", "SAVE01", {{"A", a}, {"B", b}, {"C", c}});
  }
  // Expects the card without a trailing slash, as in "mc0:", and adds the slash itself; the
  // destination is passed on as it stands.
  int Export(const std::string& card, const std::string& destination) {
    PasteJob job = Job(kPasteExport);
    const FileEntry save = Entry(card + "/", "SAVE01");
    return PasteClipboard(job, destination.c_str(), (card + "/").c_str(), &save, 1, false);
  }
  int Import(const std::string& source, const std::string& name, const std::string& card, PasteJob* out = nullptr) {
    PasteJob job = Job(kPasteImport);
    const FileEntry archive = Entry(source, name);
    const int result = PasteClipboard(job, (card + "/").c_str(), source.c_str(), &archive, 1, false);
    // Copied after the paste, so that the caller can read the failure text the run left in the
    // job.
    if (out != nullptr) *out = job;
    return result;
  }
};

TEST_F(PsuPasteTest, ExportWritesHeadersDataAndFillByteForByte) {
  ASSERT_EQ(Export("mc0:", "mass:"), 0);
  // The count of 5 is ".", ".." and the three files; it is known only once the files are written,
  // so this also checks the rewritten folder header.
  std::string expected = Header(0x8427, 5, kFolderCreated, kFolderModified, "SAVE01") +
                         Header(0x8427, 0, kFolderCreated, kFolderModified, ".") +
                         Header(0x8427, 0, kFolderCreated, kFolderModified, "..");
  expected += Header(0x8497, 10, FileCreated(0), FileModified(0), "A") + a + std::string(1014, '\xFF');
  expected += Header(0x8498, 1024, FileCreated(1), FileModified(1), "B") + b;  // a multiple: no fill
  // One byte over a block takes nearly a whole further block of fill: 1025 + 1023 = 2048.
  expected += Header(0x8499, 1025, FileCreated(2), FileModified(2), "C") + c + std::string(1023, '\xFF');
  const std::string archive = temp.Read("console/mass/SAVE01.psu");
  // Stops here on a length mismatch, which tells more than the plain true or false of the
  // comparison below.
  ASSERT_EQ(archive.size(), expected.size());
  EXPECT_TRUE(archive == expected);
}

TEST_F(PsuPasteTest, ExportImportExportGivesTheSameBytesAndRecords) {
  ASSERT_EQ(Export("mc0:", "mass:"), 0);
  ASSERT_EQ(Import("mass:", "SAVE01.psu", "mc1:"), 0);
  EXPECT_EQ(Names("mc1:/SAVE01/"), (std::vector<std::string>{"A", "B", "C"}));
  EXPECT_EQ(Get("mc1:/SAVE01/C"), c);
  for (const char* name : {"A", "B", "C"}) {
    const FileEntry from = Entry("mc0:/SAVE01/", name);
    const FileEntry to = Entry("mc1:/SAVE01/", name);
    // Compares the entire record at once: times, size, attribute word, reserved words and name.
    EXPECT_EQ(std::memcmp(&from.stats, &to.stats, sizeof from.stats), 0) << name;
  }
  const FileEntry folder = Entry("mc1:/", "SAVE01");
  EXPECT_EQ(folder.stats.AttrFile, 0x8427);
  // The folder must show the archived times and not the moment of the import, although files were
  // written into it in between.
  EXPECT_EQ(folder.stats._Modify.Year, 2008);
  EXPECT_EQ(folder.stats._Create.Sec, 58);
  // Exports the imported copy to another device; equal bytes mean that neither direction lost or
  // changed a field.
  ASSERT_EQ(Export("mc1:", "host:"), 0);
  EXPECT_TRUE(temp.Read("console/host/SAVE01.psu") == temp.Read("console/mass/SAVE01.psu"));
}

TEST_F(PsuPasteTest, ArchivesOfOtherToolsAreJudgedByStructure) {
  // A card cluster number at 0x10 of every header, 0x00 fill, and no fill after the last member.
  std::string cluster("\x34\x12\x00\x00\x00\x00\x00\x00", 8);
  // Takes the header by value, so each call patches its own copy; bytes 0x10 to 0x17 are ones
  // DecodePsuHeader skips.
  auto tool = [&](std::string header) { return header.replace(0x10, 8, cluster); };
  // The count of 4 is the two dot members plus X and Y. X has 3 bytes and 1021 of fill, which puts
  // Y's header on the next 1024 boundary, and the file ends directly after "hello".
  std::string archive = tool(Header(0x8427, 4, kFolderCreated, kFolderModified, "OTHER")) +
                        tool(Header(0x8427, 0, kFolderCreated, kFolderModified, ".")) +
                        tool(Header(0x8427, 0, kFolderCreated, kFolderModified, "..")) +
                        tool(Header(0x8497, 3, FileCreated(0), FileModified(0), "X")) + "xyz" + std::string(1021, '\0') +
                        tool(Header(0x8497, 5, FileCreated(1), FileModified(1), "Y")) + "hello";
  Write("mass/OTHER.psu", archive);
  ASSERT_EQ(Import("mass:", "OTHER.psu", "mc1:"), 0);
  EXPECT_EQ(Get("mc1:/OTHER/X"), "xyz");
  EXPECT_EQ(Get("mc1:/OTHER/Y"), "hello");
  // Y was built with index 1, so its day is 7 + 1 = 8; X would give 7.
  EXPECT_EQ(Entry("mc1:/OTHER/", "Y").stats._Modify.Day, 8);
}

TEST_F(PsuPasteTest, HostileArchivesAreRefusedAndWriteNothing) {
  const std::string dot = Header(0x8427, 0, kFolderCreated, kFolderModified, ".") +
                          Header(0x8427, 0, kFolderCreated, kFolderModified, "..");
  auto folder = [&](uint32_t members, const std::string& name = "EVIL") {
    return Header(0x8427, members, kFolderCreated, kFolderModified, name);
  };
  auto file = [&](const std::string& name, uint32_t size, const std::string& data) {
    // The fill follows the length of the real data and not the size claimed in the header, so the
    // two can be set apart.
    return Header(0x8497, size, FileCreated(0), FileModified(0), name) + data + std::string(PsuFillBytes(data.size()), '\xFF');
  };
  // One broken archive, with a piece of the message its refusal must contain. Matching the reason
  // as well as the result makes sure that the archive is turned down for the fault under test and
  // not for some other one.
  struct Case {
    const char* what;
    std::string bytes;
    const char* reason;
  } cases[] = {
      {"a billion members", folder(1000000000) + dot, "names more members than it can hold"},
      {"a size past the end", folder(3) + dot + Header(0x8497, 5000, FileCreated(0), FileModified(0), "A") + "short",
       "member \"A\" runs past the end"},
      {"a name with a slash", folder(3) + dot + file("../../mc0:/BOOT", 4, "boot"), "is not a plain file name"},
      {"a name of two dots", folder(3) + dot + file("..", 4, "boot"), "member name \"..\" is not a plain"},
      {"the attribute file", folder(3) + dot + file("PS2_MC_Backup_Attributes.BUP.bin", 64, std::string(64, 'r')),
       "member name \"PS2_MC_Backup_Attributes.BUP.bin\""},
      {"a folder member with contents", folder(3) + dot + Header(0x8427, 2, FileCreated(0), FileModified(0), "SUB"),
       "member \"SUB\" is a folder"},
      {"a folder name that climbs", folder(2, "..") + dot, "the save's name \"..\""},
      {"a folder name with a slash", folder(2, "A/B") + dot, "the save's name \"A/B\""},
      {"shorter than a header", std::string(300, 'x'), "shorter than one header"},
      {"a file header first", file("A", 4, "abcd"), "its first header is not a folder"},
      {"two members of one name", folder(4) + dot + file("A", 4, "one.") + file("A", 4, "two."),
       "member \"A\" appears twice"},
      {"an escape in a name", folder(3) + dot + file("\x1B]0;x\x07", 4, "bell"), "member name \"\\x1B]0;x\\x07\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Write("mass/EVIL.psu", c.bytes);
    PasteJob job;
    EXPECT_EQ(Import("mass:", "EVIL.psu", "mc1:", &job), -1);
    // For the name with an escape, the expected text holds a backslash and "x1B" as ordinary
    // characters: the message must spell control bytes out instead of passing them on.
    EXPECT_NE(std::string(job.failure).find(c.reason), std::string::npos) << job.failure;
    EXPECT_TRUE(Names("mc1:/").empty());
    // The other card is checked too, because one of the member names tries to climb out of the
    // save and over to mc0:.
    EXPECT_EQ(Names("mc0:/"), (std::vector<std::string>{"SAVE01"}));
    EXPECT_EQ(PasteScreensDouble::messages.back(), "Paste Failed");
  }
}

TEST_F(PsuPasteTest, ImportWithoutRoomForTheWholeSaveWritesNothing) {
  const std::string big(9 * 1024 * 1024, 'z');  // more than an 8 MiB card holds
  // SMALL comes first and would fit by itself. An empty card afterwards therefore shows that the
  // room for the whole save was judged before the first write. HUGE needs no fill, since 9 MiB is
  // a multiple of 1024.
  Write("mass/BIG.psu", Header(0x8427, 4, kFolderCreated, kFolderModified, "BIG") +
                            Header(0x8427, 0, kFolderCreated, kFolderModified, ".") +
                            Header(0x8427, 0, kFolderCreated, kFolderModified, "..") +
                            Header(0x8497, 4, FileCreated(0), FileModified(0), "SMALL") + "tiny" + std::string(1020, '\xFF') +
                            Header(0x8497, static_cast<uint32_t>(big.size()), FileCreated(0), FileModified(0), "HUGE") + big);
  PasteJob job;
  EXPECT_EQ(Import("mass:", "BIG.psu", "mc1:", &job), -1);
  EXPECT_NE(std::string(job.failure).find("not enough free space"), std::string::npos) << job.failure;
  EXPECT_TRUE(Names("mc1:/").empty());
}

TEST_F(PsuPasteTest, AnImportThatRunsOutOfRoomAfterTheCheckRemovesWhatItWrote) {
  // Two files fill the root folder's two clusters, so the new save's entry needs a third
  // one that the room estimate does not count; the card keeps exactly the estimate free.
  Put("mc1:/X", "x");
  int type = 0, freeClusters = 0, format = 0, command = 0, result = 0;
  mcGetInfo(1, 0, &type, &freeClusters, &format);
  // mcGetInfo only starts the request; freeClusters holds a usable value once mcSync has waited
  // for it to finish.
  mcSync(MC_WAIT, &command, &result);
  // Sized in whole clusters of 1024 bytes: with 8000 free, the file would take 7997 and leave
  // three.
  Put("mc1:/FILL", std::string(static_cast<size_t>(freeClusters - 3) * 1024, 'f'));
  Write("mass/ONE.psu", Header(0x8427, 3, kFolderCreated, kFolderModified, "ONE") +
                            Header(0x8427, 0, kFolderCreated, kFolderModified, ".") +
                            Header(0x8427, 0, kFolderCreated, kFolderModified, "..") +
                            Header(0x8497, 1024, FileCreated(0), FileModified(0), "DATA") + std::string(1024, 'd'));
  PasteJob job;
  EXPECT_EQ(Import("mass:", "ONE.psu", "mc1:", &job), -1);
  // The message names the member being written, which shows that the import got past the room
  // check and failed later.
  EXPECT_NE(std::string(job.failure).find("DATA"), std::string::npos) << job.failure;
  std::vector<std::string> names = Names("mc1:/");
  // Sorted because the order in which the card lists the two files does not matter here.
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"FILL", "X"}));
}

TEST_F(PsuPasteTest, ImportOntoAnExistingSaveAsksAndReplacesItWhole) {
  ASSERT_EQ(Export("mc0:", "mass:"), 0);
  MakeSave("mc1:", "SAVE01", {{"OLD", "old"}});
  // The double hands this answer to the overwrite question: -1 refuses and 1, further down,
  // accepts.
  PasteScreensDouble::answer = -1;
  EXPECT_EQ(Import("mass:", "SAVE01.psu", "mc1:"), -1);
  EXPECT_EQ(Names("mc1:/SAVE01/"), (std::vector<std::string>{"OLD"}));  // a refusal keeps it
  ASSERT_EQ(PasteScreensDouble::questions.size(), 1u);
  // The save on the card holds only OLD and so no icon.sys to take a title from, hence the
  // "Undefined" line.
  EXPECT_EQ(PasteScreensDouble::questions[0],
            "Name conflict for this folder:\nmc1:/SAVE01/\n\nWith gamesave title:\n"
            "Undefined (Not a gamesave)\n\nDo you wish to overwrite it ?");
  PasteScreensDouble::answer = 1;
  ASSERT_EQ(Import("mass:", "SAVE01.psu", "mc1:"), 0);
  // OLD must be gone: the existing save is replaced and not merged with the archive's files.
  EXPECT_EQ(Names("mc1:/SAVE01/"), (std::vector<std::string>{"A", "B", "C"}));
}

TEST_F(PsuPasteTest, ArchiveNamesFollowTheSettings) {
  // icon.sys with a title of full-width A, B, C, a full-width space and a full-width 1,
  // then ":" and "?" in full width.
  std::string iconSys(964, '\0');
  // The title starts at offset 192. Its last two characters are not allowed in file names and both
  // end up as "_", which gives the two underscores in "ABC 1__".
  iconSys.replace(192, 16, "\x82\x60\x82\x61\x82\x62\x81\x40\x82\x50\x81\x46\x81\x48\x00\x00", 16);
  Put("mc0:/SAVE01/icon.sys", iconSys);
  struct Case {
    int huge, dates, show;
    const char* name;
  } cases[] = {
      {0, 0, 1, "SAVE01.psu"},
      {1, 0, 1, "SAVE01_ABC 1__.psu"},
      {0, 0, 2, "ABC 1__.psu"},
      {0, 1, 1, "SAVE01_2008-03-01_12-05-09.psu"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Both settings are written in every round, so no case inherits a value from the one before
    // it. The date case expects the folder's modified time, 2008-03-01 12:05:09.
    CurrentSettings().PSU_HugeNames = c.huge;
    CurrentSettings().PSU_DateNames = c.dates;
    PasteJob job = Job(kPasteExport);
    job.showMode = c.show;
    const FileEntry save = Entry("mc0:/", "SAVE01");
    ASSERT_EQ(PasteClipboard(job, "host:", "mc0:/", &save, 1, false), 0);
    EXPECT_NE(Get(std::string("host:") + c.name), "<missing>");
  }
  // Dates and no-overwrite: an archive of that name stays as it is.
  CurrentSettings().PSU_NoOverwrite = 1;
  CurrentSettings().PSU_DateNames = 1;
  CurrentSettings().PSU_HugeNames = 0;
  Put("host:SAVE01_2008-03-01_12-05-09.psu", "kept");
  PasteJob job = Job(kPasteExport);
  const FileEntry save = Entry("mc0:/", "SAVE01");
  // Leaving the existing archive alone counts as success, so the result is 0 and only the kept
  // content shows that nothing was written.
  EXPECT_EQ(PasteClipboard(job, "host:", "mc0:/", &save, 1, false), 0);
  EXPECT_EQ(Get("host:SAVE01_2008-03-01_12-05-09.psu"), "kept");
}

// psuPaste over an archive of that name: a failed export keeps the archive there before.
TEST_F(PsuPasteTest, AnExportThatFailsKeepsTheArchiveThereBefore) {
  ASSERT_EQ(Export("mc0:", "mass:"), 0);
  const std::string good = Get("mass:SAVE01.psu");
  // Six headers (the folder, two dot members and three files) make 3072 bytes; with the padded
  // data that is 7168. The check makes sure the archive to be preserved was complete to begin
  // with.
  ASSERT_EQ(good.size(), 6u * 512 + 1024 + 1024 + 2048);
  ASSERT_EQ(MakeFolder("mc0:/SAVE01/", "SUB"), 0);  // saves hold no folders: the export fails
  EXPECT_EQ(Export("mc0:", "mass:"), -1);
  EXPECT_EQ(Get("mass:SAVE01.psu"), good);
  // The temporary file of the failed export must not be left next to the archive either.
  EXPECT_EQ(Get("mass:SAVE01.psu.kestrel-part"), "<missing>");
}

// The same failure with no earlier archive in place: here the destination must end up without any
// file of that name.
TEST_F(PsuPasteTest, AnExportThatFailsLeavesNoArchive) {
  ASSERT_EQ(MakeFolder("mc0:/SAVE01/", "SUB"), 0);  // saves hold no folders
  EXPECT_EQ(Export("mc0:", "mass:"), -1);
  EXPECT_EQ(Get("mass:SAVE01.psu"), "<missing>");
}

}  // namespace
