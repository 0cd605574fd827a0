/*
 * Runs the loader against a simulated console: program files are written to a USB device, and EE
 * memory is filled with patterns before a call and inspected after it. Whole runs go through
 * LoaderMain and are judged by how they ended and what start was recorded, while other tests call
 * the loading functions directly. The argument rule is plain string work and is tested without the
 * fixture.
 */
#include "loader/loader.h"

#include <gtest/gtest.h>

#include <cstring>

#include "console/ee/ee_memory.h"
#include "loader/loader_image.h"
#include "tests/support/console_fixture.h"
#include "tests/support/elf_builder.h"

namespace {

struct LoaderTest : ConsoleFixture {
  void SetUp() override {
    // This override replaces the base setup, so the base version has to be called, and it comes
    // before the storage is started.
    ConsoleFixture::SetUp();
    StartUsbStorage();
  }
  void Fill(uint32_t address, uint32_t length, unsigned char value) {
    std::memset(EeMemoryAt(address, length), value, length);
  }
  bool AllAre(uint32_t address, uint32_t length, unsigned char value) {
    const unsigned char* bytes = EeMemoryAt(address, length);
    for (uint32_t i = 0; i < length; ++i)
      if (bytes[i] != value) return false;
    return true;
  }
  // args is taken by value, so the pointers in argv refer to strings that live until the run has
  // ended. The closing null is not counted in argc.
  ProgramEnded::Reason RunLoader(std::vector<std::string> args, std::string* report = nullptr) {
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    return RunToEnd([&] { LoaderMain(static_cast<int>(args.size()), argv.data()); }, report);
  }
};

TEST_F(LoaderTest, StartsTheProgramWithItsPathAsOnlyArgument) {
  ElfBuilder elf = ElfBuilder::Simple("CODE-BYTES", 0x40);
  // Four bytes into the segment, which shows that the entry point may lie anywhere inside it and
  // need not be its start.
  elf.entry = 0x100004;
  Write("mass/APPS/X.ELF", elf.Build());
  // This address lies far behind the 0x40-byte segment, so only LoaderMain's clearing can turn it
  // to zero.
  Fill(0x1000000, 16, 0xEE);  // kestrel's leftovers are cleared
  std::string report;
  // A "mass:" path takes the IOP's ELF loader in LoadElfAny; the next test covers the direct
  // reader.
  EXPECT_EQ(RunLoader({"mass:APPS/X.ELF", ""}, &report), ProgramEnded::Reason::ProgramStarted);
  const EeProgramStart& start = LastProgramStart();
  EXPECT_EQ(start.path, "mass:APPS/X.ELF");
  EXPECT_EQ(start.entry, 0x100004u);
  EXPECT_EQ(start.arguments, std::vector<std::string>{"mass:APPS/X.ELF"});
  ASSERT_EQ(start.segments.size(), 1u);
  EXPECT_EQ(start.segments[0].address, 0x100000u);
  EXPECT_EQ(start.segments[0].fileBytes, 10u);
  EXPECT_EQ(start.segments[0].memoryBytes, 0x40u);
  EXPECT_TRUE(start.segments[0].matchesFile);
  EXPECT_TRUE(AllAre(0x1000000, 16, 0));
  EXPECT_NE(report.find("entry point 0x00100004"), std::string::npos) << report;
  EXPECT_NE(report.find("argument 0: \"mass:APPS/X.ELF\""), std::string::npos) << report;
}

TEST_F(LoaderTest, ReadsSegmentsZeroFillsAndSkipsOtherEntries) {
  ElfBuilder elf;
  elf.segments.push_back({0x100000, "ABCDEFGH", 0x20});
  elf.segments.push_back({0x200000, "NOTE", 0, 4});  // not loadable
  elf.segments.push_back({0x300000, "XY", 0});
  Write("mass/X.ELF", elf.Build());
  // Filled with 0xFF so that zeroed bytes and untouched bytes can be told apart afterwards.
  Fill(0x100000, 0x40, 0xFF);
  Fill(0x200000, 8, 0xFF);
  uint32_t entry = 1;
  ASSERT_EQ(ReadElfSegments("mass:X.ELF", &entry), 0);
  EXPECT_EQ(entry, 0x100000u);
  EXPECT_EQ(std::memcmp(EeMemoryAt(0x100000, 8), "ABCDEFGH", 8), 0);
  EXPECT_TRUE(AllAre(0x100008, 0x18, 0));     // zeroed behind the file bytes
  EXPECT_TRUE(AllAre(0x100020, 0x20, 0xFF));  // nothing beyond p_memsz
  EXPECT_TRUE(AllAre(0x200000, 8, 0xFF));     // the note entry is skipped
  EXPECT_EQ(std::memcmp(EeMemoryAt(0x300000, 2), "XY", 2), 0);
  // The ELF header went to the scratch address.
  EXPECT_EQ(std::memcmp(EeMemoryAt(kElfScratch, 4), "\x7F" "ELF", 4), 0);
}

TEST_F(LoaderTest, RefusesBadProgramsWithoutWritingOutsideProgramMemory) {
  struct Case {
    const char* name;
    ElfBuilder elf;
  };
  // The entry point is set to the segment's own start, so a refusal comes from where the segment
  // lies or how large it is, not from a stray entry point.
  auto aimed = [](uint32_t vaddr, uint32_t memsz) {
    ElfBuilder elf;
    elf.entry = vaddr;
    elf.segments.push_back({vaddr, "PAYLOAD!", memsz});
    return elf;
  };
  ElfBuilder tablePastEnd = ElfBuilder::Simple("x");
  tablePastEnd.phoff = 0x7FFFFF00;
  ElfBuilder manyEntries = ElfBuilder::Simple("x");
  // 65535 entries of 32 bytes would need 2097120 bytes, far more than this file has.
  manyEntries.phnum = 0xFFFF;
  ElfBuilder filePastEnd = ElfBuilder::Simple("x", 0x100000);
  // The claimed 0x10000 file bytes stay below the 0x100000 memory bytes, so the size comparison
  // passes and the end of the file is what refuses it.
  filePastEnd.filesz = 0x10000;
  ElfBuilder entryZero = ElfBuilder::Simple("code");
  entryZero.entry = 0;
  // The addresses sit on the edges: 0x1FFFFF8 + 0x100 ends at 0x20000F8, just past EE memory, and
  // 0x100000 + 0xFFFFFFF8 would wrap to 0xFFFF8 in 32 bits and look small.
  const std::vector<Case> cases = {
      {"table past the end", tablePastEnd},
      {"more entries than the file holds", manyEntries},
      {"segment file bytes past the end", filePastEnd},
      {"beyond EE memory", aimed(0x1FFFFF8, 0x100)},
      {"over the loader", aimed(kLoaderBase, 0x100)},
      {"below program memory", aimed(0x80000, 0x10)},
      {"size that overflows", aimed(0xFFFFFFF8, 0x10)},
      {"memory size that wraps", aimed(0x100000, 0xFFFFFFF8)},
      {"entry point 0", entryZero},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Write("mass/BAD.ELF", c.elf.Build());
    Fill(kLoaderBase, 0x100, 0x5A);
    // Starts at 1 so that the later comparison proves a failed load resets it to 0.
    uint32_t entry = 1;
    EXPECT_EQ(ReadElfSegments("mass:BAD.ELF", &entry), -1);
    EXPECT_EQ(entry, 0u);
    EXPECT_TRUE(AllAre(kLoaderBase, 0x100, 0x5A));
    uint32_t gp = 1;
    EXPECT_EQ(LoadElfAny("mass:BAD.ELF", &entry, &gp), -1);  // the IOP's ELF loader too
    EXPECT_EQ(entry, 0u);
    EXPECT_TRUE(AllAre(kLoaderBase, 0x100, 0x5A));
  }
}

TEST_F(LoaderTest, FilesThatAreNoProgramAreRefused) {
  // 55 bytes, more than the 52 of an ELF header, so this file gets past the length check and is
  // refused for its magic. The empty file fails on its size and the missing one when it is opened.
  Write("mass/TEXT.ELF", "This is a text file, not a program at all, long enough.");
  Write("mass/EMPTY.ELF", "");
  for (const char* path : {"mass:TEXT.ELF", "mass:EMPTY.ELF", "mass:MISSING.ELF"}) {
    SCOPED_TRACE(path);
    uint32_t entry = 1;
    EXPECT_EQ(ReadElfSegments(path, &entry), -1);
    EXPECT_EQ(entry, 0u);
  }
}

TEST_F(LoaderTest, HaltsInsteadOfJumpingToNothing) {
  Write("mass/TEXT.ELF", "not a program");
  EXPECT_EQ(RunLoader({"mass:MISSING.ELF", ""}), ProgramEnded::Reason::Halted);
  EXPECT_EQ(RunLoader({"mass:TEXT.ELF", ""}), ProgramEnded::Reason::Halted);
  // One argument and three arguments both halt, because LoaderMain accepts exactly two.
  EXPECT_EQ(RunLoader({"mass:TEXT.ELF"}), ProgramEnded::Reason::Halted);
  EXPECT_EQ(RunLoader({"mass:TEXT.ELF", "", "extra"}), ProgramEnded::Reason::Halted);
  // An empty path shows that none of the four runs recorded a program start.
  EXPECT_TRUE(LastProgramStart().path.empty());
}

// Only "pfs0" paths are rewritten. "vmc0:/X.ELF" stays as it is although LoadElfAny reads it by
// the same route, and the backslash path is copied without being split.
TEST(LoaderArgument, HardDiskProgramsSeeThemselvesOnTheHost) {
  const struct {
    const char* path;
    const char* argument;
  } cases[] = {
      {"pfs0:/APPS/X.ELF", "host:X.ELF"},
      {"pfs0:/X.ELF", "host:X.ELF"},
      {"pfs0:X.ELF", "host:X.ELF"},
      {"mc0:/BOOT/X.ELF", "mc0:/BOOT/X.ELF"},
      {"vmc0:/X.ELF", "vmc0:/X.ELF"},
      {"host:dir\\X.ELF", "host:dir\\X.ELF"},
  };
  for (const auto& c : cases) {
    char out[1025];
    TargetArgument(c.path, out);
    EXPECT_STREQ(out, c.argument) << c.path;
  }
}

}  // namespace
