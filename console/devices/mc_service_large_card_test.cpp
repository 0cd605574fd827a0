// The console's memory-card service on a 64 MiB card made by `kestrel card format --size`:
// the free space it reports and a file written and read back near the card's end.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "main/browser/fileops/copy_status.h"
#include "tests/support/console_fixture.h"
#include "tests/support/tool_run.h"

namespace {

struct LargeCardTest : ConsoleFixture {};

TEST_F(LargeCardTest, TheCardServiceUsesA64MiBCardWhole) {
  ConsolePowerOff();
  std::filesystem::remove(temp / "console/mc1.ps2");  // the 8 MiB card the console made
  const ToolRun made = RunKestrel("card " + Quoted(temp / "console/mc1.ps2") + " format --force --size 64M --no-ecc");
  ASSERT_EQ(made.code, 0) << made.err;
  PowerOn();
  // Every relative cluster below alloc_end (65255) but the root's, of 1024 bytes.
  const long long free = CardFreeBytes("mc1:/");
  EXPECT_EQ(free, (65255LL - 1) * 1024);
  // 60 MiB: the file's clusters reach FAT clusters listed on the indirect cluster's second page.
  const std::string bytes(60 << 20, 'k');
  DevHandle out = DevOpen("mc1:/BIG", FIO_O_WRONLY | FIO_O_CREAT);
  ASSERT_GE(out, 0);
  ASSERT_EQ(DevWrite(out, bytes.data(), static_cast<int>(bytes.size())), static_cast<int>(bytes.size()));
  DevClose(out);
  EXPECT_EQ(CardFreeBytes("mc1:/"), free - (60LL << 20) - 1024);  // and the root's second cluster for its entry
  DevHandle in = DevOpen("mc1:/BIG", FIO_O_RDONLY);
  ASSERT_GE(in, 0);
  std::string back(bytes.size(), '\0');
  EXPECT_EQ(DevRead(in, back.data(), static_cast<int>(back.size())), static_cast<int>(back.size()));
  DevClose(in);
  EXPECT_TRUE(back == bytes);
}

}  // namespace
