// The disk tool reports success only once the image is on the host's disk, and its
// read-only commands work on a disk whose partition-table journal is still pending.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/devices/ata_disk.h"
#include "console/frontend/subcommands.h"
#include "iop/apadisk/apa_journal.h"
#include "tests/support/hdd_image.h"
#include "tests/support/hdd_tool_image.h"

namespace {

// Runs the tool inside this process, so that the ATA stand-in's faults apply to it.
int HddInProcess(std::vector<std::string> args, std::string* err) {
  args.insert(args.begin(), "hdd");
  std::vector<char*> argv;
  for (std::string& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);
  testing::internal::CaptureStderr();
  const int rc = HddToolMain(static_cast<int>(args.size()), argv.data());
  *err = testing::internal::GetCapturedStderr();
  return rc;
}

struct FlushFailing : HddToolImage {
  void SetUp() override {
    HddToolImage::SetUp();
    WriteFileBytes(folder / "a", "abc");
  }
  void TearDown() override {
    AtaSetFlushFailing(false);
    ApaSetPartitionListener(nullptr);  // the tool's file-system driver follows formats
  }
};

// With the host's fdatasync failing, no command that wrote reports success; commands that
// only read are not affected.
TEST_F(FlushFailing, AWritingCommandFailsWhenTheImageCannotBeFlushed) {
  // The partition table's own writes flush between their steps and fail there.
  const struct {
    std::vector<std::string> command;
    const char* message;
  } writers[] = {
      {{image, "put", folder / "a", "+APPS:/a"}, "the image could not be flushed to the host's disk (fdatasync failed)"},
      {{image, "mkdir", "+APPS:/d"}, "the image could not be flushed to the host's disk (fdatasync failed)"},
      {{image, "mkpart", "+MORE", "128M"}, "mkpart: disk error or damaged partition table"},
      {{image, "rename", "+APPS", "+NAMED"}, "rename: disk error or damaged partition table"},
  };
  for (const auto& w : writers) {
    std::string err;
    AtaSetFlushFailing(true);
    EXPECT_EQ(HddInProcess(w.command, &err), 1) << w.command[1] << ": " << err;
    EXPECT_NE(err.find(w.message), std::string::npos) << w.command[1] << ": " << err;
  }
  AtaSetFlushFailing(true);
  std::string err;
  EXPECT_EQ(HddInProcess({image, "ls"}, &err), 0) << err;
  EXPECT_EQ(HddInProcess({image, "info"}, &err), 0) << err;
  AtaSetFlushFailing(false);
  EXPECT_EQ(HddInProcess({image, "mkdir", "+APPS:/e"}, &err), 0) << err;
}

// A rename of a partition whose in-place header write is lost leaves its journal pending.
struct PendingJournal : HddImageTest {
  std::string JournalSector() { return ReadFileBytes(image, kApaJournalSector * 512, 512); }
  // The sectors a replay writes: the journal and its copies, and the renamed header.
  std::string TableBytes() {
    return ReadFileBytes(image, 0, (kApaJournalEntriesSector + 2 * kApaJournalRoom) * 512) +
           ReadFileBytes(image, static_cast<long>(renamedStart) * 512, 1024);
  }
  uint32_t renamedStart = 0;
  void SetUp() override {
    HddImageTest::SetUp();
    FormatAndStart(kDisk40G);
    ASSERT_EQ(Create("hdd0:+OLD,128M"), 0);
    iox_stat_t stat;
    ASSERT_EQ(iomanX_getstat("hdd0:+OLD", &stat), 0);
    renamedStart = stat.private_5;
    // The rename writes the header copy, the journal header, then the header in place.
    AtaFailWrite(0, 3);
    EXPECT_NE(iomanX_rename("hdd0:+OLD", "hdd0:+NEW"), 0);
    DelDrv("hdd");
    AtaPowerOff();
    ASSERT_NE(JournalSector().substr(4, 4), std::string(4, '\0'));  // entries are pending
  }
};

TEST_F(PendingJournal, ReadOnlyCommandsShowTheReplayedTableAndLeaveTheImage) {
  const std::string before = TableBytes();
  const std::string note = "note: a change to the partition table was interrupted; it is shown completed here, "
                           "and the next command that writes to " + image + " completes it on the disk";
  const ToolRun ls = Hdd(image + " ls");
  EXPECT_EQ(ls.code, 0) << ls.out;
  EXPECT_NE(ls.out.find("+NEW\t"), std::string::npos) << ls.out;
  EXPECT_EQ(ls.out.find("+OLD\t"), std::string::npos) << ls.out;
  EXPECT_NE(ls.out.find(note), std::string::npos) << ls.out;
  for (const char* command : {" info", " games", " ls +NEW:/"}) {
    const ToolRun run = Hdd(image + command);
    EXPECT_EQ(run.out.find("the partition driver did not start"), std::string::npos) << command << run.out;
    EXPECT_NE(run.out.find(note), std::string::npos) << command << ": " << run.out;
  }
  EXPECT_TRUE(TableBytes() == before) << "a read-only command changed the image";

  // A command that writes replays the journal for good.
  ASSERT_EQ(Hdd(image + " mkpart +MORE 128M").code, 0);
  EXPECT_EQ(JournalSector().substr(4, 4), std::string(4, '\0'));
  const ToolRun after = Hdd(image + " ls");
  EXPECT_NE(after.out.find("+NEW\t"), std::string::npos) << after.out;
  EXPECT_EQ(after.out.find("note:"), std::string::npos) << after.out;
}

}  // namespace
