/*
 * Checks ResolveKstPath against fake mass and memory card devices that log each open. The tests
 * set KestrelDir themselves, then compare the result code, the output path and the order of the
 * probes.
 */
#include "main/launch/kst_path.h"

#include <gtest/gtest.h>

#include "tests/support/console_fixture.h"
#include "tests/support/fake_device.h"

namespace {

struct KstPathTest : ConsoleFixture {
  FakeDevice mass{"mass"};
  FakeDevice mc{"mc"};
  void SetUp() override {
    ConsoleFixture::SetUp();
    ASSERT_EQ(mass.Register(), 0);
    ASSERT_EQ(mc.Register(), 0);
  }
};

TEST_F(KstPathTest, TriesTheLaunchDirectoryThenBothCardsInOrder) {
  char out[kPathSize];
  std::snprintf(KestrelDir, kPathSize, "mass:APPS/");
  EXPECT_EQ(ResolveKstPath(out, "KST:/APPS/X.ELF"), 0);
  EXPECT_STREQ(out, "KST:/APPS/X.ELF");
  // The log names unit and path without the leading slash; mass: without a number appears as unit
  // 0.
  EXPECT_EQ(mass.Opened(), (std::vector<std::string>{"0:APPS/APPS/X.ELF"}));
  EXPECT_EQ(mc.Opened(), (std::vector<std::string>{"0:SYS-CONF/APPS/X.ELF", "1:SYS-CONF/APPS/X.ELF"}));

  mc.log.clear();
  // Launched from card 1, that card's SYS-CONF folder is now expected before card 0's.
  std::snprintf(KestrelDir, kPathSize, "mc1:/BOOT/");
  EXPECT_EQ(ResolveKstPath(out, "KST:/APPS/X.ELF"), 0);
  EXPECT_EQ(mc.Opened(), (std::vector<std::string>{"1:BOOT/APPS/X.ELF", "1:SYS-CONF/APPS/X.ELF",
                                                   "0:SYS-CONF/APPS/X.ELF"}));
}

TEST_F(KstPathTest, GivesTheFirstPlaceThatHoldsTheFile) {
  char out[kPathSize];
  std::snprintf(KestrelDir, kPathSize, "mass:APPS/");
  mc.files["1:SYS-CONF/IPCONFIG.DAT"] = "x";
  EXPECT_EQ(ResolveKstPath(out, "KST:/IPCONFIG.DAT"), 1);
  EXPECT_STREQ(out, "mc1:/SYS-CONF/IPCONFIG.DAT");
  // With the file in both places, the launch directory must win over the card.
  mass.files["0:APPS/IPCONFIG.DAT"] = "y";
  EXPECT_EQ(ResolveKstPath(out, "KST:/IPCONFIG.DAT"), 1);
  EXPECT_STREQ(out, "mass:APPS/IPCONFIG.DAT");
  EXPECT_EQ(IomanOpenDescriptorCount(), 0);  // every probe was closed again
}

TEST_F(KstPathTest, OtherPathsAreCopied) {
  char out[kPathSize];
  // The prefix is matched exactly: lower case, a missing slash and an empty string all count as
  // ordinary paths.
  for (const char* path : {"mc0:/BOOT/X.ELF", "kst:/X", "KST:X", ""}) {
    EXPECT_EQ(ResolveKstPath(out, path), -1);
    EXPECT_STREQ(out, path);
  }
  // An ordinary path must be copied without any device being opened.
  EXPECT_TRUE(mass.log.empty());
}

}  // namespace
