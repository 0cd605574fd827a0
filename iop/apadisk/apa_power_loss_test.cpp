// Power loss during a header write-back: the disk stops at the n-th sector write (for
// every n the operation makes, the failing transfer sometimes torn half-way), the driver
// starts again on the image, and the chain must be the old one or the new one, never a
// mix, and pass the check.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "tests/support/hdd_image.h"
#include "tests/support/power_loss.h"

namespace {

constexpr uint64_t kDisk32G = 32ull << 30;  // the smallest disk with 512 MB partitions

struct PowerLossCase {
  const char* name;
  std::function<void()> setup;     // runs on a formatted disk
  std::function<int()> operation;  // the change the power loss interrupts
};

struct ApaPowerLoss : PowerLossTest {
  void Fresh(const PowerLossCase& c) {
    FreshDisk(kDisk32G);
    c.setup();
  }

  void Run(const PowerLossCase& c) {
    RunPowerLoss({c.name, [&] { Fresh(c); }, [&] { return c.operation() == 0; }, [&] { Restart(); }});
  }
};

TEST_F(ApaPowerLoss, CreateRemoveAndFormatAreAllOrNothing) {
  const PowerLossCase cases[] = {
      {"create with a split",
       [] {
         Create("hdd0:A,512M");
         Create("hdd0:B,128M");
         iomanX_remove("hdd0:A");
       },
       [] { return Create("hdd0:C,128M"); }},
      {"create with padding", [] { Create("hdd0:X,128M"); }, [] { return Create("hdd0:Y,512M"); }},
      {"remove with merges",
       [] {
         Create("hdd0:A,128M");
         Create("hdd0:B,128M");
         Create("hdd0:C,256M");
         Create("hdd0:D,128M");
         iomanX_remove("hdd0:B");
         iomanX_remove("hdd0:C");
       },
       [] { return iomanX_remove("hdd0:A"); }},
      {"remove with sub-partitions",
       [] {
         const int fd = iomanX_open("hdd0:+G,128M", FIO_O_RDWR | FIO_O_CREAT);
         iomanX_ioctl2(fd, kApaIoctl2AddSub, (void*)"128M", 5, nullptr, 0);
         iomanX_ioctl2(fd, kApaIoctl2AddSub, (void*)"256M", 5, nullptr, 0);
         iomanX_close(fd);
         Create("hdd0:LAST,128M");
       },
       [] { return iomanX_remove("hdd0:+G"); }},
      {"remove the last partition", [] { Create("hdd0:A,128M"); }, [] { return iomanX_remove("hdd0:A"); }},
      {"format",
       [] {
         Create("hdd0:A,128M");
         Create("hdd0:B,512M");
       },
       [] { return iomanX_format("hdd0:", nullptr, nullptr, 0); }},
  };
  for (const PowerLossCase& c : cases) Run(c);
}


// The disk fails one write of a write-back and then works again, the driver going on
// without a restart: the next change must not write over the journal left pending, so
// that the chain stays whole however the failure fell.
TEST_F(ApaPowerLoss, AWriteBackThatFailedIsCompletedBeforeTheNextChange) {
  const PowerLossCase c{"create with a split",
                        [] {
                          Create("hdd0:A,512M");
                          Create("hdd0:B,128M");
                          Create("hdd0:X,128M");
                          iomanX_remove("hdd0:A");
                        },
                        [] { return Create("hdd0:C,128M"); }};
  Fresh(c);
  const uint64_t start = AtaWriteCount(0);
  ASSERT_EQ(c.operation(), 0);
  const uint64_t writes = AtaWriteCount(0) - start;
  for (uint64_t n = 1; n <= writes; ++n) {
    Fresh(c);
    AtaFailWrite(0, n);
    c.operation();
    AtaClearFault(0);
    const int renamed = iomanX_rename("hdd0:X", "hdd0:Y");
    EXPECT_TRUE(renamed == 0 || renamed == -IO_EIO) << n << ": " << renamed;
    EXPECT_EQ(iomanX_rename("hdd0:B", "hdd0:B2"), 0) << n;  // every later change works
    Restart();
    const std::vector<std::string> problems = CheckImage();
    EXPECT_TRUE(problems.empty()) << "failed at write " << n << ": " << problems.front();
    std::vector<std::string> ids;
    for (const ChainEntry& entry : ReadChain()) ids.push_back(entry.id);
    EXPECT_NE(std::find(ids.begin(), ids.end(), "B2"), ids.end()) << n;
    EXPECT_NE(std::find(ids.begin(), ids.end(), renamed == 0 ? "Y" : "X"), ids.end()) << n;
    EXPECT_EQ(iomanX_devctl("hdd0:", kApaDevctlStatus, nullptr, 0, nullptr, 0), 0) << n;
  }
}

}  // namespace
