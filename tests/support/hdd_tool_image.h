// The disk tool run as a user runs it, `kestrel hdd ...`, on a disk image made for one
// test: a fresh 40G sparse image, formatted, with a 128M partition +APPS.
#pragma once

#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "tests/support/temp_folder.h"
#include "tests/support/tool_run.h"

// The disk tool with both output streams in `out`; PREFIX as for RunKestrel.
inline ToolRun Hdd(const std::string& arguments, const std::string& prefix = "") {
  return RunKestrel("hdd " + arguments, true, prefix);
}

// The partition's start sector from the partition list; -1 when it is not there.
inline long StartOf(const std::string& image, const std::string& name) {
  std::istringstream lines(Hdd(image + " ls").out);
  std::string line;
  while (std::getline(lines, line)) {
    std::istringstream fields(line);
    std::string id, type, flags, start;
    std::getline(fields, id, '\t');
    std::getline(fields, type, '\t');
    std::getline(fields, flags, '\t');
    std::getline(fields, start, '\t');
    if (id == name) return std::stol(start);
  }
  return -1;
}

struct HddToolImage : ::testing::Test {
  TempFolder folder;
  std::string image;
  void SetUp() override {
    image = folder / "disk.img";
    ASSERT_EQ(Hdd(image + " create 40G").code, 0);
    ASSERT_EQ(Hdd(image + " format").code, 0);
    ASSERT_EQ(Hdd(image + " mkpart +APPS 128M").code, 0);
  }
};
