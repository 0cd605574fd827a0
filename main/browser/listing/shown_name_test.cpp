/*
 * Checks the escaping through a table of names, then the cut into a small buffer.
 */
#include "main/browser/listing/shown_name.h"

#include <gtest/gtest.h>

namespace {

TEST(ShownName, ControlBytesAndHighBytesAreEscaped) {
  struct Case {
    std::string name;
    std::string shown;
  } cases[] = {
      {"BESLES-12345", "BESLES-12345"},
      {"two\nlines", "two\\x0Alines"},
      {"tab\there", "tab\\x09here"},
      {"\x1B[31mred", "\\x1B[31mred"},
      {"back\\slash", "back\\\\slash"},
      {"caf\xC3\xA9", "caf\\xC3\\xA9"},
      {"del\x7F", "del\\x7F"},
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(ShownName(c.name), c.shown);
  char cut[8];
  ShownNameInto("a\nbcdef", cut, sizeof cut);
  // Seven characters fit beside the NUL: "a", the four of "\x0A", then "bc"; "def" is lost.
  EXPECT_STREQ(cut, "a\\x0Abc");
}

}  // namespace
