// `kestrel card IMAGE format --size`: the larger cards, and the sizes it refuses.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tests/support/temp_folder.h"
#include "tests/support/tool_run.h"

namespace {

// Runs the tool repeatedly on one image in a temporary folder, so order matters: the 16M card made
// first is the one measured, checked and then refused a format at another size.
TEST(CardFormatSize, MakesTheLargerCardsAndRefusesOtherSizes) {
  TempFolder temp;
  const std::string image = Quoted(temp / "big.ps2");
  const ToolRun made = RunKestrel("card " + image + " format --size 16M --no-ecc");
  ASSERT_EQ(made.code, 0) << made.err;
  EXPECT_EQ(std::filesystem::file_size(temp / "big.ps2"), 16777216u);  // 32768 pages of 512
  // 16295 - 73 - 1 free clusters of 1024 bytes.
  EXPECT_EQ(RunKestrel("card " + image + " df").out, "16610304 (15.8 MiB)\n");
  EXPECT_EQ(RunKestrel("card " + image + " check").code, 0);
  // Even --force does not resize an existing image: the file still holds 16 * 1048576 = 16777216
  // bytes, while 32M asks for 33554432.
  const ToolRun other = RunKestrel("card " + image + " format --force --size 32M --no-ecc");
  EXPECT_EQ(other.code, 1);
  EXPECT_NE(other.err.find("the image is 16777216 bytes, not the 33554432 of a 32M card"), std::string::npos)
      << other.err;
  // A size outside the list exits with 2, not the 1 of a mismatched image; the unused file name
  // lets the last check show that no image is left behind.
  const ToolRun odd = RunKestrel("card " + Quoted(temp / "odd.ps2") + " format --size 12M");
  EXPECT_EQ(odd.code, 2);
  EXPECT_NE(odd.err.find("--size takes 8M, 16M, 32M or 64M"), std::string::npos) << odd.err;
  EXPECT_FALSE(std::filesystem::exists(temp / "odd.ps2"));
}

}  // namespace
