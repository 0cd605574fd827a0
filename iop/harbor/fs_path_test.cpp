// Path texts of the FTP view: joining, changing directory and splitting, with the
// limits of the working-directory buffer.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "iop/harbor/fs_view.h"

namespace {

// An absolute argument replaces the directory, while a relative one is applied component by
// component. For "../../1//B/" on "/mc/0/A/", the two ".." leave "/mc/", then "1/" is added, the
// empty component is skipped and "B/" follows. A single "." is kept as an ordinary name.
TEST(FsPathTest, ChangeDirectoryTexts) {
  const struct {
    const char* from;
    const char* argument;
    const char* to;
  } cases[] = {
      {"/", "..", "/"},
      {"/", "mc", "/mc/"},
      {"/mc/0/", "./X", "/mc/0/./X/"},
      {"/mc/0/", "..", "/mc/"},
      {"/pfs/0/", "..", "/pfs/"},
      {"/mc/0/A/", "../../1//B/", "/mc/1/B/"},
      {"/mc/0/", "/mass/0", "/mass/0/"},
      {"/mc/0/", "/mass/0/", "/mass/0/"},
      {"/mc/", "../../..", "/"},
  };
  for (const auto& c : cases) {
    char wd[kFsWorkingDirSize];
    // The function edits the directory in place, so each case starts from a fresh copy.
    std::strcpy(wd, c.from);
    EXPECT_TRUE(FsApplyChangeDirectory(wd, c.argument)) << c.from << " + " << c.argument;
    EXPECT_STREQ(wd, c.to) << c.from << " + " << c.argument;
  }
}

TEST(FsPathTest, ChangesThatWouldOverflowAreRefused) {
  char wd[kFsWorkingDirSize];
  std::strcpy(wd, "/mc/0/");
  const std::string longName(249, 'A');  // "/mc/0/" + 249 + "/" is 256 characters
  EXPECT_FALSE(FsApplyChangeDirectory(wd, longName.c_str()));
  // The new text is built in a local buffer and copied back only when all of it fitted, so a
  // refusal leaves the old directory whole.
  EXPECT_STREQ(wd, "/mc/0/");
  EXPECT_TRUE(FsApplyChangeDirectory(wd, longName.substr(1).c_str()));  // 255 fits
  EXPECT_EQ(std::strlen(wd), 255u);
  // The directory is now full: even one more character plus its slash has no room.
  EXPECT_FALSE(FsApplyChangeDirectory(wd, "B"));
  // An absolute argument gets the same check. The slash and 255 letters make 256 characters, one
  // too many before the NUL is counted.
  EXPECT_FALSE(FsApplyChangeDirectory(wd, ("/" + std::string(255, 'C')).c_str()));
  EXPECT_EQ(std::strlen(wd), 255u);
}

// A slash is put in only when the directory ends in neither "/" nor ":", and an absolute argument
// drops the directory. Spaces in the argument are kept as they are.
TEST(FsPathTest, Joining) {
  const struct {
    const char* wd;
    const char* argument;
    const char* joined;
  } cases[] = {
      {"/mc/0/", "A.BIN", "/mc/0/A.BIN"},
      {"/mc/0", "A.BIN", "/mc/0/A.BIN"},
      {"mc0:", "A.BIN", "mc0:A.BIN"},
      {"/mc/0/", "/mass/0/B", "/mass/0/B"},
      {"/mc/0/", " spaced", "/mc/0/ spaced"},
  };
  for (const auto& c : cases) {
    char out[kFsPathSize];
    EXPECT_TRUE(FsJoinPath(c.wd, c.argument, out, sizeof out));
    EXPECT_STREQ(out, c.joined);
  }
  char small[8];
  EXPECT_FALSE(FsJoinPath("/mc/0/", "AB", small, sizeof small));  // 9 bytes with the NUL
  // Seven characters and the NUL fill the eight bytes exactly.
  EXPECT_TRUE(FsJoinPath("/mc/0/", "A", small, sizeof small));
}

// A path without a unit stops at device level and has an empty device path, while one with a unit
// has at least "/". The unit must be all digits and at most 0xFFFF, which rules out "x", "0x", an
// empty component and 99999999999.
TEST(FsPathTest, Splitting) {
  const struct {
    const char* path;
    int kind;
    const char* device;
    int unit;
    const char* devicePath;
  } cases[] = {
      {"/", kFsDeviceLevel, "", 0, ""},
      {"/mc", kFsDeviceLevel, "mc", 0, ""},
      {"/mc/", kFsDeviceLevel, "mc", 0, ""},
      {"/mc/0", kFsUnitPath, "mc", 0, "/"},
      {"/mc/0/", kFsUnitPath, "mc", 0, "/"},
      {"/mc/1/A/B", kFsUnitPath, "mc", 1, "/A/B"},
      {"/mass/010/X", kFsUnitPath, "mass", 8, "/X"},  // a leading 0 reads octal
      {"/mc/x/", kFsNone, "", 0, ""},
      {"/mc/0x/", kFsNone, "", 0, ""},
      {"/mc//A", kFsNone, "", 0, ""},
      {"mc/0/", kFsNone, "", 0, ""},
      {"/mc/99999999999/", kFsNone, "", 0, ""},
  };
  for (const auto& c : cases) {
    FsSplitPath split;
    EXPECT_EQ(FsSplitFtpPath(c.path, &split), c.kind) << c.path;
    // A refused path may leave the result partly filled: "/mc/x/" has already stored "mc" when its
    // unit fails. Its fields are therefore not compared.
    if (c.kind == kFsNone) continue;
    EXPECT_STREQ(split.device, c.device) << c.path;
    EXPECT_EQ(split.unit, c.unit) << c.path;
    EXPECT_STREQ(split.devicePath, c.devicePath) << c.path;
  }
}

// The first component is held in FsSplitPath::device (256 bytes with its NUL): 255
// characters fit, 256 are refused rather than written one byte past it.
TEST(FsPathTest, FirstComponentFitsItsBufferOrIsRefused) {
  const std::string fits(255, 'd');
  FsSplitPath split;
  ASSERT_EQ(FsSplitFtpPath(("/" + fits + "/3/X").c_str(), &split), kFsUnitPath);
  EXPECT_EQ(std::string(split.device), fits);
  EXPECT_EQ(split.unit, 3);
  EXPECT_STREQ(split.devicePath, "/X");
  // The length is checked before the path's end is looked at, so the refusal is the same with a
  // unit, with only a slash and with nothing after the name.
  for (const char* tail : {"/3/X", "/", ""})
    EXPECT_EQ(FsSplitFtpPath(("/" + std::string(256, 'd') + tail).c_str(), &split), kFsNone) << tail;
}

// Paths into a hard-disk partition: /hdd/0/ followed by a name, with or without a rest.
TEST(FsPathTest, PartitionPaths) {
  // The rest is passed on untouched, so "../X" is not resolved here. The prefix must match from
  // the first character, and an empty name does not count as a partition.
  const struct {
    const char* path;
    bool inPartition;
    const char* name;
    const char* rest;
  } cases[] = {
      {"/hdd/0/GAMES/SUB/FILE", true, "GAMES", "SUB/FILE"},
      {"/hdd/0/GAMES/", true, "GAMES", ""},
      {"/hdd/0/GAMES", true, "GAMES", ""},
      {"/hdd/0/GAMES/../X", true, "GAMES", "../X"},
      {"/hdd/0/", false, "", ""},
      {"/hdd/0//X", false, "", ""},
      {"/hdd/0", false, "", ""},
      {"/hdd/", false, "", ""},
      {"/pfs/0/GAMES/FILE", false, "", ""},
      {"/mc/0/hdd/0/X", false, "", ""},
      {"hdd/0/GAMES/FILE", false, "", ""},
  };
  for (const auto& c : cases) {
    FsPartitionPath split{};
    ASSERT_EQ(FsSplitPartitionPath(c.path, &split), c.inPartition) << c.path;
    if (!c.inPartition) continue;
    // The name points into the path and has no NUL of its own, so it is compared by its length.
    // The rest runs to the path's end and can be compared as a C string.
    EXPECT_EQ(std::string(split.name, split.nameLength), c.name) << c.path;
    EXPECT_STREQ(split.rest, c.rest) << c.path;
  }
}

}  // namespace
