// Allocation, freeing and format, through the driver on a sparse 40 GB image.
#include <gtest/gtest.h>

#include "tests/support/hdd_image.h"

namespace {

using Chain = std::vector<ChainEntry>;

// The last field is the number of sub-partitions a main partition lists, so the 0 here fits only a
// partition without any.
ChainEntry Pfs(uint32_t start, uint32_t length, const char* id) {
  return {start, length, kApaTypePfs, 0, id, 0};
}
// A free partition stays in the chain as an ordinary header, with type 0 and the id "__empty".
ChainEntry Free(uint32_t start, uint32_t length) { return {start, length, 0, 0, "__empty", 0}; }

// Every start is a multiple of its own length, and the five partitions fill the first 0x400000
// sectors without a gap. The first partition a test creates therefore lands at 0x400000, which is
// a multiple of every size used here up to 1 GB.
const Chain kFormatted = {{0, 0x40000, kApaTypeMbr, 0, "__mbr", 0},
                          Pfs(0x40000, 0x40000, "__net"),
                          Pfs(0x80000, 0x80000, "__system"),
                          Pfs(0x100000, 0x100000, "__sysconf"),
                          Pfs(0x200000, 0x200000, "__common")};

// Each test begins on a newly formatted disk with the driver running, so the expected sectors can
// be written as constants.
struct ApaChain : HddImageTest {
  void SetUp() override {
    HddImageTest::SetUp();
    FormatAndStart(kDisk40G);
  }
  // Takes only the entries behind the system partitions. A test that compares with this also
  // proves that its changes left the system partitions alone.
  Chain After(Chain tail) {
    Chain chain = kFormatted;
    chain.insert(chain.end(), tail.begin(), tail.end());
    return chain;
  }
};

TEST_F(ApaChain, FormatLaysOutTheSystemPartitions) {
  EXPECT_EQ(ReadChain(), kFormatted);
  EXPECT_TRUE(CheckImage().empty());
  EXPECT_EQ(iomanX_devctl("hdd0:", kApaDevctlFormatVersion, nullptr, 0, nullptr, 0), 2);
  EXPECT_EQ(iomanX_devctl("hdd0:", kApaDevctlStatus, nullptr, 0, nullptr, 0), 0);
}

TEST_F(ApaChain, SplitsAFreePartitionAndMergesItBack) {
  ASSERT_EQ(Create("hdd0:A,512M"), 0);
  ASSERT_EQ(Create("hdd0:B,128M"), 0);
  ASSERT_EQ(iomanX_remove("hdd0:A"), 0);
  // B still follows, so A's space stays in the chain as a free entry instead of being cut off its
  // end.
  EXPECT_EQ(ReadChain(), After({Free(0x400000, 0x100000), Pfs(0x500000, 0x40000, "B")}));

  // Only a free 512 MB partition exists: 128 MB splits it into 128 + 128 + 256.
  ASSERT_EQ(Create("hdd0:C,128M"), 0);
  // The 0x100000 sectors are halved to 0x80000 and the lower half again to 0x40000. C takes the
  // lowest piece and each upper half stays behind as a free partition.
  EXPECT_EQ(ReadChain(), After({Pfs(0x400000, 0x40000, "C"), Free(0x440000, 0x40000),
                                Free(0x480000, 0x80000), Pfs(0x500000, 0x40000, "B")}));
  EXPECT_TRUE(CheckImage().empty());

  // Freeing it merges with both free buddies into one free 512 MB partition.
  ASSERT_EQ(iomanX_remove("hdd0:C"), 0);
  // The merge climbs in steps: 0x400000 joins its equal at 0x440000 to make 0x80000 sectors, and
  // that block joins the one at 0x480000 to make 0x100000.
  EXPECT_EQ(ReadChain(), After({Free(0x400000, 0x100000), Pfs(0x500000, 0x40000, "B")}));

  // Freeing the last partition also drops the free partitions before it.
  ASSERT_EQ(iomanX_remove("hdd0:B"), 0);
  EXPECT_EQ(ReadChain(), kFormatted);
  EXPECT_TRUE(CheckImage().empty());
}

// Y needs a start divisible by 0x200000, and X ends at 0x440000, so Y goes to 0x600000. The
// 0x1C0000 sectors between are covered by free partitions of 0x40000, 0x80000 and 0x100000, each
// aligned to its own length.
TEST_F(ApaChain, AppendsWithPaddingToTheNextBoundary) {
  ASSERT_EQ(Create("hdd0:X,128M"), 0);
  ASSERT_EQ(Create("hdd0:Y,1G"), 0);
  EXPECT_EQ(ReadChain(), After({Pfs(0x400000, 0x40000, "X"), Free(0x440000, 0x40000),
                                Free(0x480000, 0x80000), Free(0x500000, 0x100000),
                                Pfs(0x600000, 0x200000, "Y")}));
  EXPECT_TRUE(CheckImage().empty());
  // The padding is used before the disk's end.
  ASSERT_EQ(Create("hdd0:Z,256M"), 0);
  // Index 7 follows the five system partitions, X and the free 128 MB. The free 256 MB block
  // matches the request exactly, so it is taken without a split.
  EXPECT_EQ(ReadChain()[7], Pfs(0x480000, 0x80000, "Z"));
}

TEST_F(ApaChain, RefusesSizesAboveTheMaximumAndAFullDisk) {
  // 2 GB is a power of two, so it is the limit for a disk of this size that refuses it.
  EXPECT_EQ(iomanX_open("hdd0:BIG,2G", FIO_O_RDWR | FIO_O_CREAT), -IO_EINVAL);
  EXPECT_EQ(iomanX_open("hdd0:NOSIZE", FIO_O_RDWR | FIO_O_CREAT), -IO_EINVAL);
  int made = 0;
  // The bound of 40 lies above the 35 that fit, so the loop is meant to end through the disk-full
  // result.
  for (int i = 0; i < 40; ++i) {
    const int rc = Create(("hdd0:P" + std::to_string(i) + ",1G").c_str());
    if (rc == -IO_ENOSPC) break;
    ASSERT_EQ(rc, 0);
    ++made;
  }
  // 78,165,360 sectors hold 35 partitions of 1 GB behind the 4 GB of system partitions.
  EXPECT_EQ(made, 35);
  EXPECT_EQ(Create("hdd0:ONEMORE,1G"), -IO_ENOSPC);
  // The 35 partitions end at sector 77,594,624, which leaves 570,736 sectors: too few for 1 GB
  // (2,097,152) but enough for 128 MB (262,144).
  EXPECT_EQ(Create("hdd0:SMALL,128M"), 0);
  EXPECT_TRUE(CheckImage().empty());
}

TEST_F(ApaChain, SubPartitionsAreAddedAndRemovedLastFirst) {
  const int fd = iomanX_open("hdd0:+GAME,128M", FIO_O_RDWR | FIO_O_CREAT);
  ASSERT_GT(fd, 0);
  // The argument length of 5 counts the four characters and the terminating zero.
  EXPECT_EQ(iomanX_ioctl2(fd, kApaIoctl2AddSub, (void*)"256M", 5, nullptr, 0), 0);
  EXPECT_EQ(iomanX_ioctl2(fd, kApaIoctl2AddSub, (void*)"128M", 5, nullptr, 0), 0);
  EXPECT_EQ(iomanX_ioctl2(fd, kApaIoctl2AddSub, (void*)"100M", 5, nullptr, 0), -IO_EINVAL);
  EXPECT_EQ(iomanX_ioctl2(fd, kApaIoctl2NumberOfSubs, nullptr, 0, nullptr, 0), 2);
  // The sub-partition number is passed as four bytes, lowest first. Number 1 is the 256 MB one
  // added first, hence 0x80000 sectors.
  uint8_t index[4] = {1, 0, 0, 0};
  EXPECT_EQ(iomanX_ioctl2(fd, kApaIoctl2GetSize, index, 4, nullptr, 0), 0x80000);
  // Only two sub-partitions exist, so number 3 names none.
  index[0] = 3;
  EXPECT_EQ(iomanX_ioctl2(fd, kApaIoctl2GetSize, index, 4, nullptr, 0), -IO_ENODEV);
  Chain chain = ReadChain();
  // The first sub-partition leaves a free 128 MB pad, which the second one fills.
  ASSERT_EQ(chain.size(), 8u);
  EXPECT_EQ(chain[5], (ChainEntry{0x400000, 0x40000, kApaTypePfs, 0, "+GAME", 2}));
  // The chain is in disk order, not in the order of adding: this is the second sub-partition,
  // lying in front of the first.
  EXPECT_EQ(chain[6], (ChainEntry{0x440000, 0x40000, kApaTypePfs, kApaFlagSub, "+GAME", 0}));
  EXPECT_EQ(chain[7], (ChainEntry{0x480000, 0x80000, kApaTypePfs, kApaFlagSub, "+GAME", 0}));
  EXPECT_TRUE(CheckImage().empty());

  // "Last" goes by number, so this frees the 128 MB at 0x440000 although the 256 MB sub-partition
  // lies behind it on the disk.
  EXPECT_EQ(iomanX_ioctl2(fd, kApaIoctl2DeleteLastSub, nullptr, 0, nullptr, 0), 0);
  EXPECT_EQ(iomanX_ioctl2(fd, kApaIoctl2NumberOfSubs, nullptr, 0, nullptr, 0), 1);
  EXPECT_TRUE(CheckImage().empty());
  iomanX_close(fd);

  // Read-only handles cannot change the partition.
  const int reader = iomanX_open("hdd0:+GAME", FIO_O_RDONLY);
  EXPECT_EQ(iomanX_ioctl2(reader, kApaIoctl2AddSub, (void*)"128M", 5, nullptr, 0), -IO_EACCES);
  iomanX_close(reader);

  // Removing the main partition takes the remaining sub-partition with it. Nothing in use is left
  // behind the system partitions, so the free pad goes as well.
  ASSERT_EQ(iomanX_remove("hdd0:+GAME"), 0);
  EXPECT_EQ(ReadChain(), kFormatted);
}

TEST_F(ApaChain, AtMost64SubPartitions) {
  const int fd = iomanX_open("hdd0:+MANY,128M", FIO_O_RDWR | FIO_O_CREAT);
  ASSERT_GT(fd, 0);
  for (int i = 0; i < 64; ++i)
    ASSERT_EQ(iomanX_ioctl2(fd, kApaIoctl2AddSub, (void*)"128M", 5, nullptr, 0), 0) << i;
  // The disk still has room here, so the refusal comes from the limit on sub-partitions and not
  // from a full disk.
  EXPECT_EQ(iomanX_ioctl2(fd, kApaIoctl2AddSub, (void*)"128M", 5, nullptr, 0), -IO_EFBIG);
  iomanX_close(fd);
  EXPECT_TRUE(CheckImage().empty());
  // Too many headers for one journal write: the removal goes one sub-partition at a time.
  ASSERT_EQ(iomanX_remove("hdd0:+MANY"), 0);
  EXPECT_EQ(ReadChain(), kFormatted);
  EXPECT_TRUE(CheckImage().empty());
}


// Free neighbours merge only into a block aligned to its own length, looking back and
// then forward; a merge forward can make one back possible, which a second round takes.
TEST_F(ApaChain, FreeNeighboursMergeOnlyIntoAlignedBlocksInTwoRounds) {
  // In the first two cases B and C together would start at 0x440000, which is no multiple of
  // 0x80000, so they stay apart. In the third, P at 0x480000 first joins Q to make 0x80000
  // sectors, and that block then joins F at 0x400000. The order of the removals decides which
  // direction is tried.
  struct Case {
    const char* what;
    std::vector<std::pair<const char*, const char*>> partitions;  // name, size, in order
    std::vector<const char*> removals;
    Chain tail;
  } cases[] = {
      {"backward buddy misaligned",
       {{"+A", "128M"}, {"+B", "128M"}, {"+C", "128M"}, {"+D", "128M"}, {"+E", "128M"}},
       {"+B", "+C"},
       {Pfs(0x400000, 0x40000, "+A"), Free(0x440000, 0x40000), Free(0x480000, 0x40000),
        Pfs(0x4C0000, 0x40000, "+D"), Pfs(0x500000, 0x40000, "+E")}},
      {"forward buddy misaligned",
       {{"+A", "128M"}, {"+B", "128M"}, {"+C", "128M"}, {"+D", "128M"}, {"+E", "128M"}},
       {"+C", "+B"},
       {Pfs(0x400000, 0x40000, "+A"), Free(0x440000, 0x40000), Free(0x480000, 0x40000),
        Pfs(0x4C0000, 0x40000, "+D"), Pfs(0x500000, 0x40000, "+E")}},
      {"forward, then back in the second round",
       {{"+F", "256M"}, {"+P", "128M"}, {"+Q", "128M"}, {"+E", "128M"}},
       {"+F", "+Q", "+P"},
       {Free(0x400000, 0x100000), Pfs(0x500000, 0x40000, "+E")}},
  };
  // "+E" closes the list in each case and is not removed. Without it the freed partitions would be
  // at the end of the chain and be dropped, not merged.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // SetUp has already started the driver, so it is taken down before each case gets a new disk.
    DelDrv("hdd");
    AtaPowerOff();
    FormatAndStart(kDisk40G);
    for (const auto& [name, size] : c.partitions)
      ASSERT_EQ(Create(std::string("hdd0:") + name + "," + size), 0) << name;
    for (const char* name : c.removals) ASSERT_EQ(iomanX_remove((std::string("hdd0:") + name).c_str()), 0) << name;
    EXPECT_EQ(ReadChain(), After(c.tail));
    // The streamed message is evaluated only when the expectation fails, so front() is not called
    // on an empty list.
    EXPECT_TRUE(CheckImage().empty()) << CheckImage().front();
  }
}

}  // namespace
