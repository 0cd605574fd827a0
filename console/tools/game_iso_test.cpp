// The start-up file of a disc's SYSTEM.CNF.
#include "console/tools/game_iso.h"

#include <gtest/gtest.h>

namespace {

TEST(GameIso, BootFileComesFromTheBoot2Line) {
  const struct {
    const char* text;
    const char* startup;
  } cases[] = {
      {"BOOT2 = cdrom0:\\SLUS_123.45;1\nVER = 1.00\n", "SLUS_123.45"},
      {"VER = 1.00\r\nBOOT2=cdrom0:\\SCES_512.34;1\r\n", "SCES_512.34"},
      {"BOOT2 \t=\t CDROM1:\\slus_200.02;1", "slus_200.02"},
      {"BOOT2 = cdrom0:\\SLUS_123.45\nVMODE = NTSC\n", "SLUS_123.45"},  // no ";1": the line's end
      {"BOOT = cdrom:\\SLUS_000.01;1\n", ""},                             // a PS1 disc
      {"BOOT2 = host:\\X.ELF;1\n", ""},
      {"", ""},
      {"BOOT2 = cdrom0:\\A;1\nBOOT2 = cdrom0:\\B;1\n", "A"},  // the first line counts
  };
  for (const auto& c : cases) EXPECT_EQ(BootFileOfSystemCnf(c.text), c.startup) << c.text;
}

}  // namespace
