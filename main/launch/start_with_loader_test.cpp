/*
 * Runs the hand-over on the console model and checks what it leaves behind: the mounts a fake pfs
 * device logged, the fakehost starts in the IOP's module log, and the record of the last program
 * start. A successful StartWithLoader does not return, so those tests call it inside RunToEnd,
 * which reports why the program ended. ProgramFolder is tested on its own, without the console.
 */
#include "main/launch/start_with_loader.h"

#include <gtest/gtest.h>

#include <cstring>

#include "console/ee/ee_memory.h"
#include "console/iop/iop_model.h"
#include "loader/loader_image.h"
#include "tests/support/console_fixture.h"
#include "tests/support/elf_builder.h"
#include "tests/support/fake_device.h"

namespace {

struct StartWithLoaderTest : ConsoleFixture {
  void SetUp() override {
    ConsoleFixture::SetUp();
    StartUsbStorage();
  }
  // Keeps the mount and unmount calls in the order they were logged and drops the rest, so that
  // file reads on the device do not disturb the comparison.
  static std::vector<std::string> Mounts(const FakeDevice& device) {
    std::vector<std::string> calls;
    for (const std::string& entry : device.log)
      if (entry.rfind("mount", 0) == 0 || entry.rfind("umount", 0) == 0) calls.push_back(entry);
    return calls;
  }
  // The log is filtered by name because it can hold starts of other modules too.
  std::vector<IopModuleStart> FakehostStarts() {
    std::vector<IopModuleStart> found;
    for (const IopModuleStart& s : IopModuleStartLog())
      if (s.name == "fakehost") found.push_back(s);
    return found;
  }
};

TEST_F(StartWithLoaderTest, HardDiskProgramRunsFromPfs0AsHostProgram) {
  FakeDevice pfs("pfs");
  // The device sees the unit number and the path without its leading slash, so "pfs0:/APPS/X.ELF"
  // is looked up as "0:APPS/X.ELF".
  pfs.files["0:APPS/X.ELF"] = ElfBuilder::Simple("HDD-PROGRAM", 0x100).Build();
  ASSERT_EQ(pfs.Register(), 0);
  EXPECT_EQ(RunToEnd([] { StartWithLoader("pfs0:/APPS/X.ELF", "hdd0:+APPS"); }),
            ProgramEnded::Reason::ProgramStarted);
  EXPECT_EQ(Mounts(pfs), std::vector<std::string>{"mount pfs0: hdd0:+APPS 1"});  // read-only
  const auto fakehost = FakehostStarts();
  ASSERT_EQ(fakehost.size(), 1u);
  EXPECT_EQ(fakehost[0].argBlock, std::string("pfs0:/APPS/"));  // 11 bytes, no NUL
  const EeProgramStart& start = LastProgramStart();
  // The folder went to fakehost, so only the file name is left behind "host:".
  EXPECT_EQ(start.arguments, std::vector<std::string>{"host:X.ELF"});
  // The run's report names the program by the path the user chose.
  EXPECT_EQ(start.chosenPath, "hdd0:/+APPS/APPS/X.ELF");
  EXPECT_EQ(DescribeProgramStart(start).substr(0, DescribeProgramStart(start).find('\n')),
            "Program started: hdd0:/+APPS/APPS/X.ELF (as host:X.ELF, its partition folder seen through host:)");
  ASSERT_EQ(start.segments.size(), 1u);  // read back through the redirection
  EXPECT_TRUE(start.segments[0].matchesFile);
  // 0x100000 is 1 MB, above the loader's own range, so program and loader can both be checked in
  // memory after the start.
  EXPECT_EQ(std::memcmp(EeMemoryAt(0x100000, 11), "HDD-PROGRAM", 11), 0);
  // The loader's own image sits below 1 MB, its code mark at the entry.
  EXPECT_EQ(std::memcmp(EeMemoryAt(kLoaderBase, kLoaderCodeMarkSize), kLoaderCodeMark,
                        kLoaderCodeMarkSize),
            0);
}

TEST_F(StartWithLoaderTest, MountIsRetriedOnceAfterUnmountingSlotZero) {
  FakeDevice pfs("pfs");
  pfs.files["0:X.ELF"] = ElfBuilder::Simple("P").Build();
  ASSERT_EQ(pfs.Register(), 0);
  // With slot 0 taken, the first mount fails, the slot is unmounted and the second mount succeeds;
  // the log below shows these three calls.
  pfs.mounted.insert("pfs0:");  // the ELF check left the partition mounted there
  EXPECT_EQ(RunToEnd([] { StartWithLoader("pfs0:/X.ELF", "hdd0:+APPS"); }),
            ProgramEnded::Reason::ProgramStarted);
  EXPECT_EQ(Mounts(pfs), (std::vector<std::string>{"mount pfs0: hdd0:+APPS 1", "umount pfs0:",
                                                   "mount pfs0: hdd0:+APPS 1"}));
  ASSERT_EQ(FakehostStarts().size(), 1u);
  EXPECT_EQ(FakehostStarts()[0].argBlock, "pfs0:/");
}

TEST_F(StartWithLoaderTest, NothingStartsWhenThePartitionCannotBeMounted) {
  FakeDevice pfs("pfs");
  ASSERT_EQ(pfs.Register(), 0);
  // The result is tied to the partition's name, so the retry after the unmount fails as well.
  pfs.mountResults["hdd0:+APPS"] = -IO_EIO;
  StartWithLoader("pfs0:/X.ELF", "hdd0:+APPS");  // returns
  // There is no third try: the second failure ends the start before fakehost or the loader is
  // touched.
  EXPECT_EQ(Mounts(pfs), (std::vector<std::string>{"mount pfs0: hdd0:+APPS 1", "umount pfs0:",
                                                   "mount pfs0: hdd0:+APPS 1"}));
  EXPECT_TRUE(FakehostStarts().empty());
  EXPECT_TRUE(LastProgramStart().path.empty());
}

TEST_F(StartWithLoaderTest, OtherProgramsNeedNoMountAndNoRedirection) {
  FakeDevice pfs("pfs");
  // The device is registered although the program is not on it, so that an unwanted mount would
  // show up in its log.
  ASSERT_EQ(pfs.Register(), 0);
  Write("mass/APPS/X.ELF", ElfBuilder::Simple("USB").Build());
  EXPECT_EQ(RunToEnd([] { StartWithLoader("mass:APPS/X.ELF", ""); }),
            ProgramEnded::Reason::ProgramStarted);
  EXPECT_TRUE(Mounts(pfs).empty());
  EXPECT_TRUE(FakehostStarts().empty());
  // Without the redirection the program gets its full path as it was passed in.
  EXPECT_EQ(LastProgramStart().arguments, std::vector<std::string>{"mass:APPS/X.ELF"});
}

TEST_F(StartWithLoaderTest, ExternalCommandGetsTheProgramsHostFile) {
  const std::string program = ElfBuilder::Simple("USB").Build();
  Write("mass/APPS/X.ELF", program);
  // The host file arrives as the last word: $0 of the shell's command.
  settings.externalRunner = "sh -c \"cat $0 > " + (temp / "copy.elf") + "\"";
  // The fixture's SetUp ran before the runner was set, so the console is powered on again with the
  // new setting and USB storage is started anew.
  PowerOn();
  StartUsbStorage();
  EXPECT_EQ(RunToEnd([] { StartWithLoader("mass:APPS/X.ELF", ""); }),
            ProgramEnded::Reason::ProgramStarted);
  EXPECT_EQ(LastProgramStart().hostFile, Folder("mass/APPS/X.ELF"));
  EXPECT_EQ(LastProgramStart().runnerStatus, 0);
  EXPECT_EQ(temp.Read("copy.elf"), program);
}

TEST(ProgramFolderTest, CutsBehindTheLastSlash) {
  const struct {
    const char* path;
    // The last slash of "pfs0:/APPS/X.ELF" is at index 10, so 11 bytes are kept; in "pfs0:/X.ELF"
    // it is at index 5, which keeps 6. Without a slash the result is the bare device name.
    const char* folder;
  } cases[] = {{"pfs0:/APPS/X.ELF", "pfs0:/APPS/"}, {"pfs0:/X.ELF", "pfs0:/"}, {"pfs0:X.ELF", "pfs0:"}};
  for (const auto& c : cases) {
    char out[1025];
    ProgramFolder(c.path, out);
    EXPECT_STREQ(out, c.folder);
  }
}

}  // namespace
