// The power-loss harness: an operation is run once to count its sector writes, then again
// from the same start for every n up to that count with the disk stopping at write n
// (torn half-way on every second n); after a restart the chain must be the old one or the
// new one, never a mix, and pass the check.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "tests/support/hdd_image.h"

struct PowerLossSteps {
  const char* name;
  std::function<void()> fresh;      // the disk as the operation finds it, driver running
  std::function<bool()> operation;  // the change the power loss interrupts; true on success
  std::function<void()> restart;    // power back: the image attached again, the driver started
};

inline void RunPowerLoss(const PowerLossSteps& c) {
  c.fresh();
  const std::vector<ChainEntry> before = ReadChain();
  const uint64_t start = AtaWriteCount(0);
  ASSERT_TRUE(c.operation()) << c.name;
  const uint64_t writes = AtaWriteCount(0) - start;
  const std::vector<ChainEntry> after = ReadChain();
  ASSERT_NE(before, after) << c.name;
  ASSERT_GT(writes, 0u);
  for (uint64_t n = 1; n <= writes; ++n) {
    c.fresh();
    AtaFailWrite(0, n, n % 2 == 0);
    c.operation();
    c.restart();
    const std::vector<ChainEntry> chain = ReadChain();
    EXPECT_TRUE(chain == before || chain == after) << c.name << ": power lost at write " << n;
    const std::vector<std::string> problems = CheckImage();
    EXPECT_TRUE(problems.empty()) << c.name << ": write " << n << ": " << problems.front();
    EXPECT_EQ(iomanX_devctl("hdd0:", kApaDevctlStatus, nullptr, 0, nullptr, 0), 0) << n;
  }
}

// A disk image fixture for power-loss trials: the thousands of cache flushes of a trial
// do not each make the host sync the image; Fresh gives a new formatted disk.
struct PowerLossTest : HddImageTest {
  void SetUp() override {
    HddImageTest::SetUp();
    AtaSetHostSync(false);
  }
  void TearDown() override {
    AtaSetHostSync(true);
    HddImageTest::TearDown();
  }
  void FreshDisk(uint64_t bytes) {
    DelDrv("hdd");
    AtaPowerOff();
    FormatAndStart(bytes);
  }
};
