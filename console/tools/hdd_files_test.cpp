// The disk tool's commands on files inside partitions, run as `kestrel hdd ...`.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "tests/support/hdd_tool_image.h"

namespace {

using HddFiles = HddToolImage;

TEST_F(HddFiles, PutListGetMoveAndRemove) {
  std::string program(300000, '\0');
  for (size_t i = 0; i < program.size(); ++i) program[i] = static_cast<char>(i * 7);
  WriteFileBytes(folder / "X.ELF", program);
  std::filesystem::create_directories(folder / "tree/sub");
  WriteFileBytes(folder / "tree/sub/y.txt", "why");

  ASSERT_EQ(Hdd(image + " mkdir +APPS:/dir").code, 0);
  ASSERT_EQ(Hdd(image + " put " + folder / "X.ELF" + " +APPS:/dir").code, 0);
  ASSERT_EQ(Hdd(image + " put -r " + folder / "tree" + " +APPS:/").code, 0);
  const ToolRun ls = Hdd(image + " ls +APPS:/dir");
  ASSERT_EQ(ls.code, 0) << ls.out;
  EXPECT_EQ(ls.out.substr(0, 9), "-\t300000\t") << ls.out;
  EXPECT_NE(ls.out.find("\tX.ELF\n"), std::string::npos) << ls.out;
  EXPECT_NE(Hdd(image + " ls +APPS:/").out.find("d\t512\t"), std::string::npos);
  EXPECT_EQ(Hdd(image + " ls +APPS").out, Hdd(image + " ls +APPS:/").out);

  ASSERT_EQ(Hdd(image + " get +APPS:/dir/X.ELF " + folder / "back.elf").code, 0);
  EXPECT_EQ(ReadFileBytes(folder / "back.elf"), program);
  ASSERT_EQ(Hdd(image + " get -r +APPS:/tree " + folder / "out").code, 0);
  EXPECT_EQ(ReadFileBytes(folder / "out/sub/y.txt"), "why");

  ASSERT_EQ(Hdd(image + " mv +APPS:/dir/X.ELF +APPS:/Y.ELF").code, 0);
  EXPECT_EQ(Hdd(image + " get +APPS:/dir/X.ELF " + folder / "gone").code, 1);
  const ToolRun folderRemove = Hdd(image + " rm +APPS:/tree");
  EXPECT_EQ(folderRemove.code, 1);
  EXPECT_EQ(folderRemove.out, "kestrel hdd: rm /tree: is a folder (use rmdir, or rm -r for its contents too)\n");
  ASSERT_EQ(Hdd(image + " rm -r +APPS:/tree").code, 0);
  ASSERT_EQ(Hdd(image + " rmdir +APPS:/dir").code, 0);
  EXPECT_EQ(Hdd(image + " ls +APPS:/").out.find("tree"), std::string::npos);

  const ToolRun df = Hdd(image + " df +APPS");
  ASSERT_EQ(df.code, 0);
  // 16384 zones, 532 before the first free one, the 300,000-byte file's 38.
  EXPECT_NE(df.out.find("total zones\t16384\nfree zones\t15814\n"), std::string::npos) << df.out;
  // 8192-byte zones: 128 MiB in all, 15814 zones (123.5 MiB) free.
  EXPECT_NE(df.out.find("total bytes\t134217728 (128 MiB)\nfree bytes\t129548288 (123.5 MiB)\n"), std::string::npos)
      << df.out;
  const ToolRun check = Hdd(image + " check +APPS");
  EXPECT_EQ(check.code, 0) << check.out;
  EXPECT_EQ(check.out, "clean: 1 files, 1 folders\n");
  // The partition table's own commands are as before.
  EXPECT_EQ(Hdd(image + " check").code, 0);
  // A new sub-partition of 128 MB adds its 16384 zones less its header and bitmap zones.
  ASSERT_EQ(Hdd(image + " expand +APPS 128M").code, 0);
  EXPECT_NE(Hdd(image + " df +APPS").out.find("total zones\t32768\nfree zones\t32196\n"), std::string::npos)
      << Hdd(image + " df +APPS").out;
  EXPECT_EQ(Hdd(image + " get +APPS:/Y.ELF " + folder / "again.elf").code, 0);
  EXPECT_EQ(ReadFileBytes(folder / "again.elf"), program);
}

// The partition keeps its stamps in Japan time; ls shows them in the host's time zone,
// as the card tool does: a file put just now lists with the current time in UTC.
TEST_F(HddFiles, ListShowsStampsInTheHostTimeZone) {
  WriteFileBytes(folder / "X.ELF", "x");
  ASSERT_EQ(Hdd(image + " put " + folder / "X.ELF" + " +APPS:/").code, 0);
  const ToolRun ls = RunKestrel("hdd " + image + " ls +APPS:/", true, "TZ=UTC0 ");
  ASSERT_EQ(ls.code, 0) << ls.out;
  const size_t at = ls.out.find("-\t1\t");
  ASSERT_NE(at, std::string::npos) << ls.out;
  std::tm listed{};
  ASSERT_NE(strptime(ls.out.c_str() + at + 4, "%Y-%m-%d %H:%M:%S", &listed), nullptr) << ls.out;
  const long apart = static_cast<long>(timegm(&listed) - std::time(nullptr));
  EXPECT_LT(std::labs(apart), 120) << ls.out;
}

TEST_F(HddFiles, ErrorsAreNamed) {
  const struct {
    const char* arguments;
    const char* message;
  } cases[] = {
      {" ls +NONE:/", "+NONE: no such partition"},
      {" ls __mbr:/", "__mbr: not a file-system partition"},
      {" get +APPS:/missing", "get /missing: no such file or folder"},
      {" mkdir +APPS:/a/b", "mkdir /a/b: no such file or folder"},
      {" mv +APPS:/a __common:/b", "mv works within one partition"},
      {" put", "put takes LOCAL... PART:/PATH"},
  };
  for (const auto& c : cases) {
    const ToolRun r = Hdd(image + c.arguments);
    EXPECT_NE(r.code, 0) << c.arguments;
    EXPECT_NE(r.out.find(c.message), std::string::npos) << c.arguments << ": " << r.out;
  }
}

// A file inode with a bad checksum: the check names it and the zones it leaves
// unaccounted, and exits 1; the image is not changed by the check.
TEST_F(HddFiles, CheckReportsADamagedInode) {
  WriteFileBytes(folder / "a.bin", "abc");
  ASSERT_EQ(Hdd(image + " put " + folder / "a.bin" + " +APPS:/a.bin").code, 0);
  const long start = StartOf(image, "+APPS");
  ASSERT_GT(start, 0);
  // The first file of a fresh root has its inode at zone 532.
  std::FILE* file = std::fopen(image.c_str(), "r+b");
  ASSERT_NE(file, nullptr);
  std::fseek(file, (start + 532L * 16) * 512 + 0x100, SEEK_SET);
  std::fputc(0x5A, file);
  std::fclose(file);
  const ToolRun check = Hdd(image + " check +APPS");
  EXPECT_EQ(check.code, 1);
  EXPECT_NE(check.out.find("/a.bin: damaged inode at zone 532 of part 0"), std::string::npos) << check.out;
  EXPECT_NE(check.out.find("zone 532 of part 0 is marked used but belongs to nothing"), std::string::npos) << check.out;
  const ToolRun get = Hdd(image + " get +APPS:/a.bin " + folder / "x");
  EXPECT_EQ(get.code, 1);
  EXPECT_NE(get.out.find("read or write error, or a damaged file system"), std::string::npos) << get.out;
  const ToolRun unformatted = Hdd(image + " check __mbr");
  EXPECT_EQ(unformatted.code, 1);
}

TEST(HddFilesHelp, HelpDocumentsTheFileCommands) {
  const ToolRun help = Hdd("--help");
  EXPECT_EQ(help.code, 0);
  for (const char* word : {"ls PART:/PATH", "get [-r] [--force] PART:/PATH [LOCAL]", "put [-r] LOCAL... PART:/PATH",
                           "mkdir PART:/PATH", "rm [-r] PART:/PATH", "rmdir PART:/PATH", "mv PART:/A PART:/B",
                           "df PART", "check PART", "mkfs [--force] PART"})
    EXPECT_NE(help.out.find(word), std::string::npos) << word;
}

}  // namespace
