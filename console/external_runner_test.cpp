/*
 * Takes a program file from a memory-card image through copying, an external command and removal,
 * then checks that removal spares an ordinary host file and that a command that cannot start gives
 * its reason.
 */
#include "console/external_runner.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "main/platform/fileio.h"
#include "tests/support/console_fixture.h"

namespace {

struct ExternalRunnerTest : ConsoleFixture {};

TEST_F(ExternalRunnerTest, AProgramInsideAnImageIsHandedOverAsATemporaryCopyThatIsRemovedAfterwards) {
  const int fd = fioOpen("mc0:/X.ELF", FIO_O_WRONLY | FIO_O_CREAT | FIO_O_TRUNC);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(fioWrite(fd, "program", 7), 7);
  fioClose(fd);
  const std::string copy = HostFileForProgram("mc0:/X.ELF");
  ASSERT_FALSE(copy.empty());
  EXPECT_EQ(std::filesystem::path(copy).filename(), "X.ELF");
  const std::string out = temp / "out.bin";
  // The runner appends the copy's path as the last word, and sh -c takes that word as $0, so cat
  // reads the copy without its name being part of the quoted text.
  EXPECT_EQ(RunExternalCommand("sh -c \"cat $0 > " + out + "\"", copy), 0);
  EXPECT_EQ(temp.Read("out.bin"), "program");
  RemoveTemporaryProgramCopy(copy);
  EXPECT_FALSE(std::filesystem::exists(copy));

  temp.Write("console/mass/Y.ELF", "y");
  const std::string hostFile = Folder("mass/Y.ELF");
  RemoveTemporaryProgramCopy(hostFile);  // not a copy: it stays
  EXPECT_TRUE(std::filesystem::exists(hostFile));
  std::string error;
  EXPECT_EQ(RunExternalCommand("no-such-command-anywhere", hostFile, &error), -1);
  EXPECT_EQ(error, "No such file or directory");
}

}  // namespace
