// Delete, rename, new folders and sizes on the devices that offer them.
#include <gtest/gtest.h>

#include <string>

#include "main/browser/fileops/delete_entry.h"
#include "main/browser/fileops/get_size.h"
#include "main/browser/fileops/make_folder.h"
#include "main/browser/fileops/rename_entry.h"
#include "tests/support/paste_fixture.h"

namespace {

// Adds nothing to PasteFixture; the separate type gives these tests their own suite name.
struct FileOpsTest : PasteFixture {};

TEST_F(FileOpsTest, DeleteRemovesFoldersWithEverythingInside) {
  // One root for each of three removal branches: mcDelete on the card, and the mass and host cases
  // with their own path handling.
  for (const std::string& root : {std::string("mc0:/"), std::string("mass:"), std::string("host:")}) {
    SCOPED_TRACE(root);
    ASSERT_EQ(MakeFolder(root.c_str(), "TOP"), 0);
    ASSERT_EQ(MakeFolder((root + "TOP/").c_str(), "SUB"), 0);
    Put(root + "TOP/A", "a");
    Put(root + "TOP/SUB/B", "b");
    ASSERT_EQ(DeleteEntry(root.c_str(), Entry(root, "TOP")), 0);
    EXPECT_EQ(Names(root), std::vector<std::string>{});
  }
  // Filled in by hand because no entry of this name was created. The file attribute word keeps
  // DeleteEntry from listing it, so the negative code comes from the removal call.
  FileEntry missing{};
  std::snprintf(missing.name, sizeof missing.name, "NONE");
  missing.stats.AttrFile = kSynthFileAttr;
  EXPECT_LT(DeleteEntry("mc0:/", missing), 0);
}

TEST_F(FileOpsTest, MakeFolderReportsAnExistingName) {
  for (const char* root : {"mc0:/", "mass:", "host:"}) {
    SCOPED_TRACE(root);
    EXPECT_EQ(MakeFolder(root, "NEW"), 0);
    // The same -17 arrives by different routes: translated from the library's result on the card,
    // found by opening the folder on the host, and passed through from fioMkdir on mass.
    EXPECT_EQ(MakeFolder(root, "NEW"), -17);
  }
  // Disc paths have no case in MakeFolder and take its default.
  EXPECT_EQ(MakeFolder("cdfs:/", "NEW"), -1);
}

TEST_F(FileOpsTest, RenameWorksPerDevice) {
  Put("mc0:/OLD", "card");
  Put("mc0:/TAKEN", "t");
  // The taken name is tried first, so OLD must still be there for the next rename to succeed.
  EXPECT_EQ(RenameEntry("mc0:/", Entry("mc0:/", "OLD"), "TAKEN"), -17);
  EXPECT_EQ(RenameEntry("mc0:/", Entry("mc0:/", "OLD"), "NEW"), 0);
  EXPECT_EQ(Get("mc0:/NEW"), "card");
  // The host through its rename request, files and folders alike.
  Write("host/F.TXT", "host file");
  // Only the file is written; DIR comes with it, and the rename has to carry X along.
  Write("host/DIR/X", "x");
  EXPECT_EQ(RenameEntry("host:", Entry("host:", "F.TXT"), "G.TXT"), 0);
  EXPECT_EQ(temp.Read("console/host/G.TXT"), "host file");
  EXPECT_EQ(RenameEntry("host:", Entry("host:", "DIR"), "DIR2"), 0);
  EXPECT_EQ(temp.Read("console/host/DIR2/X"), "x");
  EXPECT_LT(RenameEntry("host:", Entry("host:", "G.TXT"), "DIR2"), 0);  // no entry is replaced
  // A new name with parent steps must not move the file out of its folder.
  EXPECT_LT(RenameEntry("host:", Entry("host:", "G.TXT"), "../../OUT"), 0);
  EXPECT_EQ(temp.Read("console/host/G.TXT"), "host file");
  // USB storage cannot rename.
  Write("mass/M", "m");
  EXPECT_EQ(RenameEntry("mass:", Entry("mass:", "M"), "N"), -1);
}

TEST_F(FileOpsTest, SizesAndTheGetSizeMessage) {
  MakeSave("mc0:", "SAVE01", {{"A", std::string(1000, 'a')}, {"B", std::string(2000, 'b')}});
  // The folder's size is the sum of its files, 1000 + 2000, without anything for the folder
  // itself.
  EXPECT_EQ(EntrySize("mc0:/", Entry("mc0:/", "SAVE01")), 3000);
  char message[256];
  const FileEntry save = Entry("mc0:/", "SAVE01");
  ShowSize(message, sizeof message, "mc0:/", &save, 1);
  // 3000 / 1024 is 2.93, printed as 2.9KB. The recorded size at the end is the folder record's own
  // figure, 4 here, and not the byte total.
  EXPECT_STREQ(message, "SIZE = 2.9KB m=8427 2008.03.01 12:05:09 mctype=2 mcTsz=4");
  Write("mass/TINY", std::string(10, 't'));
  // 3 * 1048576 / 2 is 1572864 bytes; with TINY's 10 bytes the total still rounds to 1.5MB.
  Write("mass/HUGE", std::string(3 * 1048576 / 2, 'h'));
  const FileEntry both[2] = {Entry("mass:", "TINY"), Entry("mass:", "HUGE")};
  ShowSize(message, sizeof message, "mass:", &both[0], 1);
  // Only the first ten characters are compared, because a single entry's message goes on with its
  // attribute word and time.
  EXPECT_EQ(std::string(message).substr(0, 10), "SIZE = 10B");
  ShowSize(message, sizeof message, "mass:", both, 2);
  EXPECT_STREQ(message, "SIZE = 1.5MB");
  // A copy of TINY's record under another name is still a file, so it is the opening that fails.
  FileEntry gone = both[0];
  std::snprintf(gone.name, sizeof gone.name, "GONE");
  ShowSize(message, sizeof message, "mass:", &gone, 1);
  EXPECT_STREQ(message, "Size test Failed");
}

}  // namespace
