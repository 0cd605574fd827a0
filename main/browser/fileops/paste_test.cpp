// Paste as the user meets it: what a failed, stopped or cut paste leaves behind, the
// attribute file of mcPaste, name conflicts, and the progress box.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "main/browser/fileops/copy_entry.h"
#include "main/browser/fileops/copy_file.h"
#include "main/browser/dialogs/progress_box.h"
#include "main/startup/modules.h"
#include "iop/platform/iomanx.h"
#include "tests/support/fake_device.h"
#include "tests/support/paste_fixture.h"

namespace {

// Runs whole pastes through PasteClipboard and reads the devices afterwards, so the tests check
// what is left on them as well as the return value.
struct PasteTest : PasteFixture {
  // Looks the names up in the source folder, pastes them as one clipboard, and hands back the
  // finished job through out when a test wants its failure text.
  int Paste(int mode, const std::string& destination, const std::string& source, const std::vector<std::string>& names,
            bool cut = false, PasteJob* out = nullptr) {
    std::vector<FileEntry> entries;
    for (const std::string& name : names) entries.push_back(Entry(source, name));
    PasteJob job = Job(mode);
    const int result = PasteClipboard(job, destination.c_str(), source.c_str(), entries.data(),
                                      static_cast<int>(entries.size()), cut);
    if (out != nullptr) *out = job;
    return result;
  }
  // Leaves about `room` bytes free on card 1.
  void FillCardOne(int room) {
    // The request only queues; type, freeClusters and format are usable once mcSync has returned.
    int type = 0, freeClusters = 0, format = 0, command = 0, result = 0;
    mcGetInfo(1, 0, &type, &freeClusters, &format);
    mcSync(MC_WAIT, &command, &result);
    // A cluster counts as 1024 bytes. With 8000 free and a room of 102400, FILL takes 8192000 -
    // 102400 = 8089600 bytes. The room is approximate because FILL's own entry may take space too.
    Put("mc1:/FILL", std::string(static_cast<size_t>(freeClusters) * 1024 - room, 'f'));
  }
};

TEST_F(PasteTest, PastingIntoTheFolderTheEntriesCameFromOrIntoItselfFails) {
  Write("mass/A.TXT", "abc");
  // Source and destination are the same text, so the paste fails before the first entry is looked
  // at.
  EXPECT_EQ(Paste(kPastePlain, "mass:", "mass:", {"A.TXT"}), -1);
  EXPECT_EQ(PasteScreensDouble::messages.back(), "Paste Failed");
  EXPECT_EQ(temp.Read("console/mass/A.TXT"), "abc");
  Write("mass/DIR/SUB/F", "f");
  // The destination starts with "mass:DIR/", so the entry is refused before any copy. It is also a
  // cut, which must not delete the folder it refused.
  EXPECT_EQ(Paste(kPastePlain, "mass:DIR/SUB/", "mass:", {"DIR"}, true), -1);
  EXPECT_EQ(Names("mass:DIR/SUB/"), std::vector<std::string>{"F"});
  EXPECT_EQ(temp.Read("console/mass/DIR/SUB/F"), "f");
}

TEST_F(PasteTest, AFullDestinationLeavesNoPartFileAndACutKeepsItsSource) {
  Write("mass/DIR/ONE", std::string(40000, '1'));
  Write("mass/DIR/TWO", std::string(300000, '2'));
  // 102400 bytes hold ONE with its 40000 but not TWO with its 300000, so writing fails inside the
  // folder whatever order the two are listed in.
  FillCardOne(100 * 1024);
  PasteJob job;
  EXPECT_EQ(Paste(kPastePlain, "mc1:/", "mass:", {"DIR"}, true, &job), -1);
  EXPECT_NE(std::string(job.failure).find("writing failed"), std::string::npos) << job.failure;
  const std::vector<std::string> left = Names("mc1:/DIR/");
  EXPECT_EQ(std::count(left.begin(), left.end(), "TWO"), 0);  // no part of it under its name
  // ONE may already have been copied, but its source stays, because a cut deletes nothing until
  // all of DIR has succeeded.
  EXPECT_EQ(temp.Read("console/mass/DIR/ONE"), std::string(40000, '1'));
  EXPECT_EQ(temp.Read("console/mass/DIR/TWO"), std::string(300000, '2'));
}

TEST_F(PasteTest, ACutDeletesItsSourceAfterTheWholeFolderWasCopied) {
  Write("mass/DIR/ONE", "one");
  Write("mass/DIR/SUB/TWO", "two");
  // A nested folder shows that both the copy and the later deletion reach every level.
  ASSERT_EQ(Paste(kPastePlain, "mc1:/", "mass:", {"DIR"}, true), 0);
  EXPECT_EQ(Get("mc1:/DIR/SUB/TWO"), "two");
  EXPECT_EQ(Names("mass:"), std::vector<std::string>{});
}

// Bytes ReadThenFail may still serve. It is a global because the device's read hook is a plain
// function with no place for state of its own.
int failAfter = 0;
int ReadThenFail(iop_file_t* f, void* buf, int size) {
  // The budget is tested before it is reduced, so a read that starts with anything left is served
  // in full. With 500000 to spend and reads of 125000 bytes, the limit CopyBufferLimit gives from
  // host to card, four succeed and the fifth fails.
  if (failAfter <= 0) return -IO_EIO;
  failAfter -= size;
  return FakeDevice::DoRead(f, buf, size);
}

TEST_F(PasteTest, ASourceThatFailsHalfWayLeavesNoPartFile) {
  FakeDevice source("host");
  ASSERT_EQ(source.Register(), 0);
  source.files["0:BIG"] = std::string(1200000, 'b');
  // Only reading is replaced; the fake's other operations stay as they are, so the file opens
  // normally and fails later.
  source.ops.read = ReadThenFail;
  failAfter = 500000;  // the host gives 500000-byte chunks to mass storage: one, then a failure
  // The entry is made by hand with a name and a file attribute word, so the paste does not depend
  // on listing the fake device.
  FileEntry big{};
  std::snprintf(big.name, sizeof big.name, "BIG");
  big.stats.AttrFile = kSynthFileAttr;
  PasteJob job = Job(kPastePlain);
  EXPECT_EQ(PasteClipboard(job, "mc1:/", "host:", &big, 1, true), -1);
  // Part of the file had been read by the time of the failure, so its name must be gone from the
  // card again.
  EXPECT_EQ(Get("mc1:/BIG"), "<missing>");
  EXPECT_EQ(source.files["0:BIG"].size(), 1200000u);  // a cut keeps a source it could not copy
}

TEST_F(PasteTest, StoppingATransferRemovesThePartFile) {
  // At 125000 bytes a chunk this takes two, 125000 and 75000, which leaves a point between them to
  // stop at.
  Write("mass/BIG", std::string(200000, 'x'));
  PasteScreensDouble::pressesBeforeCancel = 1;  // a button during the second chunk
  // -1 is the answer for not going on.
  PasteScreensDouble::answer = -1;
  EXPECT_EQ(Paste(kPastePlain, "mc1:/", "mass:", {"BIG"}), -1);
  // One press leads to one question, and the refusal ends the paste without asking again.
  EXPECT_EQ(PasteScreensDouble::questions, std::vector<std::string>{"Continue transfer ?"});
  EXPECT_EQ(Get("mc1:/BIG"), "<missing>");
  // Going on after the question finishes the copy.
  PasteScreensDouble::pressesBeforeCancel = 0;
  // With 1 the loop carries on from where it was, so the content compared below must have no gap
  // or repeat at the chunk border.
  PasteScreensDouble::answer = 1;
  EXPECT_EQ(Paste(kPastePlain, "mc1:/", "mass:", {"BIG"}), 0);
  EXPECT_EQ(Get("mc1:/BIG"), std::string(200000, 'x'));
}

TEST_F(PasteTest, McPasteCarriesRecordsFromCardToMassAndBackExactly) {
  MakeSave("mc0:", "SAVE01", {{"A", "aaa"}, {"B", std::string(3000, 'b')}});
  ASSERT_EQ(Paste(kPasteFromCard, "mass:", "mc0:/", {"SAVE01"}), 0);
  const std::string attributes = temp.Read("console/mass/SAVE01/PS2_MC_Backup_Attributes.BUP.bin");
  // Three records of 64 bytes: the folder, then A and B.
  ASSERT_EQ(attributes.size(), 3u * 64);
  // The folder's record first: modified 2008-03-01 12:05:09, attribute word 0x8427, its name.
  EXPECT_EQ(attributes.substr(8, 8), std::string("\x00\x09\x05\x0C\x01\x03\xD8\x07", 8));
  // The attribute word is stored low byte first, so 0x8427 appears as 27 84.
  EXPECT_EQ(attributes.substr(20, 2), "\x27\x84");
  EXPECT_EQ(attributes.substr(32, 7), std::string("SAVE01\0", 7));
  // The second record is A's, at offset 64, with the file's attribute word 0x8497 in the same
  // place.
  EXPECT_EQ(attributes.substr(64 + 20, 2), "\x97\x84");
  // B's record starts at 128, and the name lies 32 bytes into it.
  EXPECT_EQ(attributes.substr(128 + 32, 2), std::string("B\0", 2));

  ASSERT_EQ(Paste(kPasteIntoCard, "mc1:/", "mass:", {"SAVE01"}), 0);
  std::vector<std::string> copied = Names("mc1:/SAVE01/");  // in the order the USB folder lists them
  std::sort(copied.begin(), copied.end());
  // Exactly the two files: the attribute file is used up by the paste and does not appear in the
  // save on the card.
  EXPECT_EQ(copied, (std::vector<std::string>{"A", "B"}));
  for (const char* name : {"A", "B"}) {
    const FileEntry from = Entry("mc0:/SAVE01/", name);
    const FileEntry to = Entry("mc1:/SAVE01/", name);
    // The whole stats record is compared, so times, attribute word and size must all survive the
    // trip through mass storage.
    EXPECT_EQ(std::memcmp(&from.stats, &to.stats, sizeof from.stats), 0) << name;
  }
  const FileEntry from = Entry("mc0:/", "SAVE01");
  const FileEntry to = Entry("mc1:/", "SAVE01");
  // 16 bytes from _Create cover both 8-byte times, created and modified.
  EXPECT_EQ(std::memcmp(&from.stats._Create, &to.stats._Create, 16), 0);
  EXPECT_EQ(to.stats.AttrFile, from.stats.AttrFile);
}

TEST_F(PasteTest, APlainPasteOntoAFolderOfTheSameNameMergesAfterTheQuestion) {
  MakeSave("mc0:", "SAVE01", {{"A", "new"}});
  // KEEP exists only at the destination, which tells a merge from a replacement.
  MakeSave("mc1:", "SAVE01", {{"A", "old"}, {"KEEP", "kept"}});
  // The title is placed at offset 192. Its first four bytes are two double-byte characters that
  // the question shows as "A" and ":", followed by a plain x.
  std::string iconSys(964, '\0');
  iconSys.replace(192, 6, "\x82\x60\x81\x46x\0", 6);
  Put("mc1:/SAVE01/icon.sys", iconSys);
  ASSERT_EQ(Paste(kPastePlain, "mc1:/", "mc0:/", {"SAVE01"}), 0);
  // One question for the folder; the file A inside it is then overwritten without another.
  ASSERT_EQ(PasteScreensDouble::questions.size(), 1u);
  EXPECT_EQ(PasteScreensDouble::questions[0],
            "Name conflict for this folder:\nmc1:/SAVE01/\n\nWith gamesave title:\nA:x\n\n"
            "Do you wish to overwrite it ?");
  EXPECT_EQ(Get("mc1:/SAVE01/A"), "new");
  EXPECT_EQ(Get("mc1:/SAVE01/KEEP"), "kept");
}

TEST_F(PasteTest, PasteAndRenameTakesTheTypedName) {
  Write("mass/A.TXT", "abc");
  // The double returns this text as what the user typed, so the copy must appear under it and not
  // under A.TXT.
  PasteScreensDouble::typed = "B.TXT";
  ASSERT_EQ(Paste(kPasteRename, "mc1:/", "mass:", {"A.TXT"}), 0);
  EXPECT_EQ(Get("mc1:/B.TXT"), "abc");
}

TEST_F(PasteTest, FoldersNestedFifteenDeepAreRefused) {
  std::string path = "mass/D0";
  // Builds D0 to D15, sixteen nested folders. D0 is copied at depth 0, so D15 falls on depth 15,
  // the one that is refused.
  for (int depth = 1; depth <= 15; ++depth) path += "/D" + std::to_string(depth);
  Write(path + "/F", "f");
  PasteJob job;
  EXPECT_EQ(Paste(kPastePlain, "host:", "mass:", {"D0"}, false, &job), -1);
  // The reason is checked too, since -1 alone could come from any other failure.
  EXPECT_NE(std::string(job.failure).find("too deep"), std::string::npos) << job.failure;
}

TEST_F(PasteTest, CopiesIntoAPartitionKeepTheSourcesTimeStamps) {
  // The disk needs its modules before anything else, then a format, a partition and a file system
  // on that partition, in this order.
  LoadHddModules();
  ASSERT_EQ(iomanX_format("hdd0:", nullptr, nullptr, 0), 0);
  // Opening with FIO_O_CREAT makes the partition of 128M; the handle is closed before the file
  // system is put on it.
  const int fd = iomanX_open("hdd0:+DATA,128M", FIO_O_RDWR | FIO_O_CREAT);
  ASSERT_GE(fd, 0);
  iomanX_close(fd);
  ASSERT_EQ(iomanX_format("pfs:", "hdd0:+DATA", nullptr, 0), 0);
  MakeSave("mc0:", "SAVE01", {{"A", "aaa"}, {"B", std::string(3000, 'b')}});
  ASSERT_EQ(Paste(kPastePlain, "hdd0:/+DATA/", "mc0:/", {"SAVE01"}), 0);
  // The paste was given the browser's hard-disk form of the path. Reading back goes through the
  // mounted slot, whose number is not fixed.
  const int slot = MountPartition("hdd0:+DATA");
  ASSERT_GE(slot, 0);
  const std::string root = "pfs" + std::to_string(slot) + ":/";
  const FileEntry a = Entry(root + "SAVE01/", "A");
  // After the first byte come second, minute, hour, day and month, then the year low byte first:
  // D7 07 is 0x07D7, or 2007.
  EXPECT_EQ(std::memcmp(&a.stats._Create, "\x00\x05\x04\x03\x02\x01\xD7\x07", 8), 0);  // 2007-01-02 03:04:05
  EXPECT_EQ(std::memcmp(&a.stats._Modify, "\x00\x0A\x09\x08\x07\x06\xD7\x07", 8), 0);  // 2007-06-07 08:09:10
  EXPECT_EQ(Get(root + "SAVE01/B"), std::string(3000, 'b'));
  // The folder gets its stamps after its contents were written.
  const FileEntry folder = Entry(root, "SAVE01");
  EXPECT_EQ(std::memcmp(&folder.stats._Modify, "\x00\x09\x05\x0C\x01\x03\xD8\x07", 8), 0);  // 2008-03-01 12:05:09
}

// Both ends of the copy count. A card source gives 50000 into mass but 200000 into a partition,
// and the host gives 125000 into a card but 500000 into a partition.
TEST(CopyBufferLimit, FollowsTheFirstRuleThatMatches) {
  struct Case {
    const char* to;
    const char* from;
    int limit;
  } cases[] = {
      {"mass:X", "mc0:/X", 50000},   {"vmc0:/X", "mc0:/X", 50000}, {"mc1:/X", "host:X", 125000},
      {"pfs0:/X", "mc0:/X", 200000}, {"host:X", "mass:X", 350000}, {"pfs0:/X", "mass:X", 500000},
      {"pfs0:/X", "host:X", 500000}, {"pfs0:/X", "cdfs:/X", 1048576},
  };
  for (const Case& c : cases) EXPECT_EQ(CopyBufferLimit(c.to, c.from), c.limit) << c.to << " " << c.from;
}

// -1 stands for a figure that is not known. Sizes and speeds turn to Kbytes only above 1024 and
// are cut down, so 1536 is 1 Kbytes and 300000 is 292, while the written total is in Kbytes even
// at 0. Hours and minutes appear only when reached: 3599 is 59 m 59 sec, 3600 is 1 h 0 m 0 sec.
TEST(FormatPasteProgress, WritesEveryFigureInItsForm) {
  struct Case {
    PasteProgress progress;
    const char* text;
  } cases[] = {
      {{"SAVE.BIN", 1536, -1, -1, 0, -1},
       "Pasting file : SAVE.BIN\nRemainSize : 1 Kbytes\nCurrent Speed: Unknown\nRemainTime : Unknown\n\n"
       "Written Total: 0 Kbytes\nAverage Speed: Unknown"},
      {{"A", 1024, 1024, 3600, 5120, 2048},
       "Pasting file : A\nRemainSize : 1024 bytes\nCurrent Speed: 1024 bytes/sec\nRemainTime : 1 h 0 m 0 sec\n\n"
       "Written Total: 5 Kbytes\nAverage Speed: 2 Kbytes/sec"},
      {{"A", 10, 300000, 59, 1023, 0},
       "Pasting file : A\nRemainSize : 10 bytes\nCurrent Speed: 292 Kbytes/sec\nRemainTime : 59 sec\n\n"
       "Written Total: 0 Kbytes\nAverage Speed: 0 bytes/sec"},
      {{"A", 10, 5, 3599, 0, 5},
       "Pasting file : A\nRemainSize : 10 bytes\nCurrent Speed: 5 bytes/sec\nRemainTime : 59 m 59 sec\n\n"
       "Written Total: 0 Kbytes\nAverage Speed: 5 bytes/sec"},
  };
  for (const Case& c : cases) {
    char text[512];
    FormatPasteProgress(text, sizeof text, c.progress);
    EXPECT_STREQ(text, c.text);
  }
}

TEST_F(PasteTest, TheBoxIsDrawnOncePerChunkWithSpeedsFromTheClock) {
  Write("mass/F", std::string(250000, 'x'));  // 125000-byte chunks into a card: two boxes
  PasteScreensDouble::tick = 500;  // every look at the clock is half a second later
  ASSERT_EQ(Paste(kPastePlain, "mc1:/", "mass:", {"F"}), 0);
  ASSERT_EQ(PasteScreensDouble::boxes.size(), 2u);
  // The first box has no earlier one to measure a speed against.
  EXPECT_NE(PasteScreensDouble::boxes[0].find("Current Speed: Unknown"), std::string::npos);
  // 125000 bytes in 500 ms: 250000 bytes/sec, 244 Kbytes; 125000 left: 0 sec.
  EXPECT_NE(PasteScreensDouble::boxes[1].find("Current Speed: 244 Kbytes/sec\nRemainTime : 0 sec"),
            std::string::npos)
      << PasteScreensDouble::boxes[1];
  // Chunks that follow each other faster than the redraw interval share one box.
  PasteScreensDouble::boxes.clear();
  PasteScreensDouble::tick = 10;
  Write("mass/G", std::string(500000, 'x'));  // four chunks
  ASSERT_EQ(Paste(kPastePlain, "mc1:/", "mass:", {"G"}), 0);
  // The first box is drawn at once, and the three later chunks come too soon after it for another.
  EXPECT_EQ(PasteScreensDouble::boxes.size(), 1u);
}

}  // namespace
