// Names read from a disk image are printed escaped by the disk tool.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "tests/support/temp_folder.h"
#include "tests/support/tool_run.h"

namespace {

TEST(HddNames, AFileNameWithControlBytesIsListedEscaped) {
  TempFolder temp;
  const std::string disk = Quoted(temp / "disk.img");
  ASSERT_EQ(RunKestrel("hdd " + disk + " create 2G").code, 0);
  ASSERT_EQ(RunKestrel("hdd " + disk + " format").code, 0);
  temp.Write("n\x1B[2Jq\nr", "x");
  ASSERT_EQ(RunKestrel("hdd " + disk + " put " + Quoted(temp / "n\x1B[2Jq\nr") + " __common:/").code, 0);
  const ToolRun ls = RunKestrel("hdd " + disk + " ls __common:/", false, "TZ=UTC0 ");
  EXPECT_EQ(ls.code, 0);
  EXPECT_EQ(std::count(ls.out.begin(), ls.out.end(), '\n'), 1) << ls.out;
  EXPECT_NE(ls.out.find("\tn\\x1B[2Jq\\x0Ar\n"), std::string::npos) << ls.out;
  EXPECT_EQ(ls.out.find('\x1B'), std::string::npos);
}

}  // namespace
