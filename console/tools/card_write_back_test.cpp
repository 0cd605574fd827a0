// The card tool's write-back as a whole: an I/O error at any range written back leaves
// the old card, byte for byte, and no journal behind; and the write-backs of a card
// held in memory for long.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "console/devices/card_journal.h"
#include "console/frontend/subcommands.h"
#include "console/tools/card_memory_image.h"
#include "iop/platform/iomanx.h"
#include "tests/support/temp_folder.h"
#include "tests/support/tool_run.h"

namespace {

int CardTool(std::vector<std::string> args) {
  args.insert(args.begin(), "card");
  std::vector<char*> argv;
  for (std::string& arg : args) argv.push_back(arg.data());
  return CardToolMain(static_cast<int>(argv.size()), argv.data());
}

TEST(CardWriteBack, AnErrorAtAnyRangeLeavesTheOldCard) {
  TempFolder temp;
  const std::string image = temp / "card.ps2";
  ASSERT_EQ(RunKestrel("card " + Quoted(image) + " format").code, 0);
  ASSERT_EQ(RunKestrel("card " + Quoted(image) + " mkdir /SAVE").code, 0);
  temp.Write("data.bin", std::string(70000, 'd'));
  const std::string before = ReadFileBytes(image);
  int failing = 1;
  for (; failing < 20; ++failing) {
    FailMemoryImageWriteAt(failing);
    const int rc = CardTool({image, "put", temp / "data.bin", "/SAVE/"});
    FailMemoryImageWriteAt(0);
    if (rc == 0) break;
    EXPECT_EQ(rc, 1) << failing;
    EXPECT_TRUE(ReadFileBytes(image) == before) << "the write-back failing at range " << failing;
    EXPECT_NE(access(CardJournalPath(image).c_str(), F_OK), 0) << failing;
  }
  // A put writes data, the FAT and the folder at places apart: several ranges.
  EXPECT_GE(failing, 3);
  EXPECT_FALSE(ReadFileBytes(image) == before);
  EXPECT_EQ(RunKestrel("card " + Quoted(image) + " check").code, 0);
  const ToolRun tree = RunKestrel("card " + Quoted(image) + " tree");
  EXPECT_EQ(tree.out, "/SAVE/\n/SAVE/data.bin\n");
}

// A program that keeps the card in memory for long (a mount) writes back now and then:
// a write-back that failed left the old card and keeps its changes for the next one,
// and changes made after a write-back go out with the next.
TEST(CardWriteBack, AFailedWriteBackIsMadeGoodByTheNextOne) {
  TempFolder temp;
  const std::string image = temp / "card.ps2";
  ASSERT_EQ(RunKestrel("card " + Quoted(image) + " format").code, 0);
  std::string expected = ReadFileBytes(image);
  const int fd = open(image.c_str(), O_RDWR | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(LoadMemoryImage(fd, image, false), 0);
  const int file = iomanX_open("cardmem:card.ps2", FIO_O_RDWR);
  ASSERT_GE(file, 0);
  ASSERT_EQ(iomanX_lseek(file, 5000, FIO_SEEK_SET), 5000);
  ASSERT_EQ(iomanX_write(file, "changed", 7), 7);
  FailMemoryImageWriteAt(1);
  EXPECT_EQ(WriteBackMemoryImage(), -IO_EIO);
  FailMemoryImageWriteAt(0);
  EXPECT_TRUE(ReadFileBytes(image) == expected);
  EXPECT_NE(access(CardJournalPath(image).c_str(), F_OK), 0);
  EXPECT_FALSE(MemoryImageWritten());

  EXPECT_EQ(WriteBackMemoryImage(), 0);
  EXPECT_TRUE(MemoryImageWritten());
  expected.replace(5000, 7, "changed");
  EXPECT_TRUE(ReadFileBytes(image) == expected);
  ASSERT_EQ(iomanX_write(file, "again", 5), 5);
  EXPECT_EQ(WriteBackMemoryImage(), 0);
  expected.replace(5007, 5, "again");
  EXPECT_TRUE(ReadFileBytes(image) == expected);
  EXPECT_NE(access(CardJournalPath(image).c_str(), F_OK), 0);
  EXPECT_EQ(iomanX_close(file), 0);
  EXPECT_TRUE(ReadFileBytes(image) == expected);
  DelDrv(kMemoryImageDevice);
  close(fd);
}

// A write-back stopped by a kill leaves its journal: any later open rolls it back, a
// reader sees the old card meanwhile.
TEST(CardWriteBack, ALeftJournalIsRolledBackByTheNextCommand) {
  TempFolder temp;
  const std::string image = temp / "card.ps2";
  ASSERT_EQ(RunKestrel("card " + Quoted(image) + " format").code, 0);
  ASSERT_EQ(RunKestrel("card " + Quoted(image) + " mkdir /OLD").code, 0);
  const std::string old = ReadFileBytes(image);
  ASSERT_EQ(RunKestrel("card " + Quoted(image) + " mkdir /NEW").code, 0);
  const std::string fresh = ReadFileBytes(image);
  // The state a kill halfway through the mkdir's write-back leaves: the journal of the
  // old bytes, and the new ones on the image.
  std::vector<CardRange> ranges;
  for (size_t at = 0; at < old.size(); at += 4224)
    if (old.compare(at, 4224, fresh, at, 4224) != 0) ranges.push_back({at, 4224});
  ASSERT_GE(ranges.size(), 1u);
  WriteFileBytes(CardJournalPath(image), EncodeCardJournal(old.data(), old.size(), 528, ranges));
  const ToolRun tree = RunKestrel("card " + Quoted(image) + " tree");
  EXPECT_EQ(tree.out, "/OLD/\n");
  EXPECT_NE(tree.err.find("a change was interrupted; shown is the card as it was before it"), std::string::npos)
      << tree.err;
  EXPECT_EQ(RunKestrel("card " + Quoted(image) + " ls").out.find("NEW"), std::string::npos);
  EXPECT_TRUE(ReadFileBytes(image) == fresh);  // readers change nothing
  EXPECT_EQ(RunKestrel("card " + Quoted(image) + " mkdir /OTHER").code, 0);
  EXPECT_EQ(RunKestrel("card " + Quoted(image) + " tree").out, "/OLD/\n/OTHER/\n");
  EXPECT_NE(access(CardJournalPath(image).c_str(), F_OK), 0);
  EXPECT_EQ(RunKestrel("card " + Quoted(image) + " check").code, 0);
}

}  // namespace
