// The card tool's write-back as a whole: an I/O error at any range written back leaves
// the old card, byte for byte, and no journal behind.
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "console/devices/card_journal.h"
#include "console/frontend/subcommands.h"
#include "console/tools/card_memory_image.h"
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
