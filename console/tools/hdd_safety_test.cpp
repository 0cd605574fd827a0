// The disk tool keeps users' data when a command fails or is refused: whole-file
// replacement on put and get, files left open, refusals of commands that would wipe a
// disk, a partition or the root folder, and damaged entries that a copy cannot include.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>

#include "tests/support/hdd_tool_image.h"

namespace {

// Bytes that differ from one file to the next and are never all zero.
std::string Pattern(size_t size, unsigned seed) {
  std::string bytes(size, '\0');
  for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>((i * 131 + seed * 17 + 1) % 251 + 1);
  return bytes;
}

struct HddSafety : HddToolImage {
  int Put(const std::string& name, const std::string& bytes, const std::string& target,
          const std::string& prefix = "") {
    WriteFileBytes(folder / name, bytes);
    return Hdd(image + " put " + folder / name + " " + target, prefix).code;
  }
  std::string Get(const std::string& path) {
    const std::string local = folder / "got";
    std::filesystem::remove(local);
    const ToolRun run = Hdd(image + " get " + path + " " + local);
    return run.code == 0 ? ReadFileBytes(local) : "(get failed) " + run.out;
  }
  std::string List() { return Hdd(image + " ls +APPS:/").out; }
  // A prefix under which the image file cannot grow past `bytes` into the partition:
  // writes beyond fail as on a full host file system (the shell's ulimit counts
  // 512-byte blocks).
  std::string HostFullAfter(long bytes) {
    const long limit = StartOf(image, "+APPS") + bytes / 512;
    return "ulimit -f " + std::to_string(limit) + "; trap '' XFSZ; ";
  }
};

// The 128 MiB partition holds 15852 free zones (123.8 MiB). Beside a filler of 118 MiB
// and the old file of 2 MiB, a new one of 4 MiB does not fit (it would in place of the
// old one): the put fails and the old file stays as it was.
TEST_F(HddSafety, APutThatFillsThePartitionKeepsTheOldFile) {
  WriteFileBytes(folder / "filler", "");
  std::filesystem::resize_file(folder / "filler", 118 << 20);  // zeros, sparse on the host
  ASSERT_EQ(Hdd(image + " put " + folder / "filler" + " +APPS:/filler").code, 0);
  const std::string old = Pattern(2 << 20, 1);
  ASSERT_EQ(Put("old.bin", old, "+APPS:/f.bin"), 0);
  const std::string freeBefore = Hdd(image + " df +APPS").out;
  WriteFileBytes(folder / "new.bin", Pattern(4 << 20, 2));
  const ToolRun put = Hdd(image + " put " + folder / "new.bin" + " +APPS:/f.bin");
  EXPECT_EQ(put.code, 1);
  EXPECT_NE(put.out.find("put /f.bin: no room left"), std::string::npos) << put.out;
  EXPECT_NE(put.out.find("the old /f.bin stays until the new one is complete, so both must fit"), std::string::npos)
      << put.out;
  EXPECT_EQ(Get("+APPS:/f.bin"), old);
  EXPECT_EQ(Hdd(image + " df +APPS").out, freeBefore);  // nothing of the new file stays
  EXPECT_EQ(List().find("kestrel-part"), std::string::npos) << List();
  // A new name that does not fit leaves no file at all.
  EXPECT_EQ(Hdd(image + " put " + folder / "new.bin" + " +APPS:/g.bin").code, 1);
  EXPECT_EQ(List().find("g.bin"), std::string::npos) << List();
  const ToolRun check = Hdd(image + " check +APPS");
  EXPECT_EQ(check.code, 0) << check.out;
}

// The host file system fills while the new contents are written: the old file keeps its
// bytes, the piece written so far stays under a name of its own marked as not closed,
// and the next put of that name takes it over.
TEST_F(HddSafety, APutCutByAFullHostKeepsTheOldFileAndMarksThePiece) {
  const std::string old = Pattern(3 << 20, 3);
  ASSERT_EQ(Put("old.bin", old, "+APPS:/f.bin"), 0);
  const std::string fresh = Pattern(5 << 20, 4);
  WriteFileBytes(folder / "new.bin", fresh);
  const ToolRun full = Hdd(image + " put " + folder / "new.bin" + " +APPS:/f.bin", HostFullAfter(9 << 20));
  EXPECT_EQ(full.code, 1) << full.out;
  EXPECT_EQ(Get("+APPS:/f.bin"), old);
  const std::string listed = List();
  EXPECT_NE(listed.find("\tf.bin.kestrel-part\tnot closed: its size may be wrong\n"), std::string::npos) << listed;
  const ToolRun check = Hdd(image + " check +APPS");
  EXPECT_EQ(check.code, 1);
  EXPECT_NE(check.out.find("/f.bin.kestrel-part: not closed: its size may be wrong\n"), std::string::npos)
      << check.out;
  // A new name cut short the same way leaves no file under that name.
  EXPECT_EQ(Hdd(image + " put " + folder / "new.bin" + " +APPS:/n.bin", HostFullAfter(9 << 20)).code, 1);
  EXPECT_EQ(List().find("\tn.bin\n"), std::string::npos) << List();

  ASSERT_EQ(Hdd(image + " put " + folder / "new.bin" + " +APPS:/f.bin").code, 0);
  EXPECT_EQ(Get("+APPS:/f.bin"), fresh);
  EXPECT_EQ(List().find("f.bin.kestrel-part"), std::string::npos) << List();
  EXPECT_EQ(Hdd(image + " check +APPS").out.find("/f.bin.kestrel-part"), std::string::npos);
}

// A user's own file with the helper's name is never taken over.
TEST_F(HddSafety, APutLeavesAUsersFileOfTheHelperNameAlone) {
  ASSERT_EQ(Put("mine", "my own", "+APPS:/f.bin.kestrel-part"), 0);
  ASSERT_EQ(Put("f", "new contents", "+APPS:/f.bin"), 0);
  EXPECT_EQ(Get("+APPS:/f.bin.kestrel-part"), "my own");
  EXPECT_EQ(Get("+APPS:/f.bin"), "new contents");
  EXPECT_EQ(List().find("kestrel-part1"), std::string::npos) << List();
}

TEST_F(HddSafety, GetKeepsALocalFileUnlessForcedAndLeavesNoPiece) {
  ASSERT_EQ(Put("a", "from the disk", "+APPS:/a.txt"), 0);
  const std::string local = folder / "a.txt";
  WriteFileBytes(local, "mine");
  const ToolRun kept = Hdd(image + " get +APPS:/a.txt " + local);
  EXPECT_EQ(kept.code, 1);
  EXPECT_NE(kept.out.find(local + ": the local file exists; add --force to replace it"), std::string::npos)
      << kept.out;
  EXPECT_EQ(ReadFileBytes(local), "mine");
  ASSERT_EQ(Hdd(image + " get --force +APPS:/a.txt " + local).code, 0);
  EXPECT_EQ(ReadFileBytes(local), "from the disk");

  // A local file system that fills: the existing file stays, no piece is left.
  ASSERT_EQ(Put("big", Pattern(300000, 5), "+APPS:/big.bin"), 0);
  const std::string big = folder / "big.bin";
  WriteFileBytes(big, "old local");
  const ToolRun full = Hdd(image + " get --force +APPS:/big.bin " + big, "ulimit -f 64; trap '' XFSZ; ");
  EXPECT_EQ(full.code, 1) << full.out;
  EXPECT_NE(full.out.find("cannot write " + big), std::string::npos) << full.out;
  EXPECT_EQ(ReadFileBytes(big), "old local");
  EXPECT_FALSE(std::filesystem::exists(big + ".kestrel-part"));
}

// A folder may hold both NAME and NAME.kestrel-part: each is copied whole to its own name.
TEST_F(HddSafety, GetOfAFolderKeepsNamesThatLookLikePieces) {
  ASSERT_EQ(Hdd(image + " mkdir +APPS:/d").code, 0);
  ASSERT_EQ(Put("a", "plain", "+APPS:/d/a"), 0);
  ASSERT_EQ(Put("p", "looks like a piece", "+APPS:/d/a.kestrel-part"), 0);
  const ToolRun get = Hdd(image + " get -r +APPS:/d " + folder / "copy");
  ASSERT_EQ(get.code, 0) << get.out;
  EXPECT_EQ(ReadFileBytes(folder / "copy/a"), "plain");
  EXPECT_EQ(ReadFileBytes(folder / "copy/a.kestrel-part"), "looks like a piece");
}

TEST_F(HddSafety, RemovingTheRootIsRefusedUpFront) {
  ASSERT_EQ(Hdd(image + " mkdir +APPS:/d").code, 0);
  ASSERT_EQ(Put("a", "keep", "+APPS:/d/a"), 0);
  for (const char* root : {"+APPS:/", "+APPS", "+APPS:/d/..", "+APPS:/."}) {
    const ToolRun rm = Hdd(image + " rm -r " + root);
    EXPECT_EQ(rm.code, 1) << root;
    EXPECT_NE(rm.out.find("the root folder cannot be removed (rm -r +APPS:/NAME removes one folder)"),
              std::string::npos)
        << root << ": " << rm.out;
  }
  EXPECT_EQ(Get("+APPS:/d/a"), "keep");
  EXPECT_EQ(Hdd(image + " rm -r +APPS:/d").code, 0);
}

TEST_F(HddSafety, FormatAndMkfsAskForForceOnAFormattedDiskOrPartition) {
  ASSERT_EQ(Put("a", "keep", "+APPS:/a"), 0);
  const ToolRun format = Hdd(image + " format");
  EXPECT_EQ(format.code, 1);
  EXPECT_NE(format.out.find(image + " already holds a formatted disk; formatting loses every partition on it "
                                    "(add --force to format anyway)"),
            std::string::npos)
      << format.out;
  const ToolRun mkfs = Hdd(image + " mkfs +APPS");
  EXPECT_EQ(mkfs.code, 1);
  EXPECT_NE(mkfs.out.find("+APPS already holds a file system; a new one loses every file in it (add --force "
                          "to make it anyway)"),
            std::string::npos)
      << mkfs.out;
  EXPECT_EQ(Get("+APPS:/a"), "keep");

  ASSERT_EQ(Hdd(image + " mkfs --force +APPS").code, 0);
  EXPECT_EQ(List(), "");
  ASSERT_EQ(Hdd(image + " format --force").code, 0);
  EXPECT_EQ(StartOf(image, "+APPS"), -1);
  // A partition without a file system takes one without asking.
  ASSERT_EQ(Hdd(image + " mkpart +NEW 128M").code, 0);
  ASSERT_EQ(Hdd(image + " mkfs --force +NEW").code, 0);
}

// The first file of a fresh root has its inode at zone 532; a changed byte there breaks
// its checksum. ls and get -r name it and exit 1; the sound entries are still handled.
TEST_F(HddSafety, ListAndCopyNameAnEntryTheyLeaveOut) {
  ASSERT_EQ(Put("bad", "bad", "+APPS:/bad"), 0);
  ASSERT_EQ(Put("good", "good", "+APPS:/good"), 0);
  PatchFileBytes(image, (StartOf(image, "+APPS") + 532L * 16) * 512 + 0x100, "\x5A");

  const ToolRun ls = Hdd(image + " ls +APPS:/");
  EXPECT_EQ(ls.code, 1);
  EXPECT_NE(ls.out.find("ls /bad: its inode is damaged; left out"), std::string::npos) << ls.out;
  EXPECT_NE(ls.out.find("\tgood\n"), std::string::npos) << ls.out;
  const ToolRun get = Hdd(image + " get -r +APPS:/ " + folder / "copy");
  EXPECT_EQ(get.code, 1);
  EXPECT_NE(get.out.find("get /bad: its inode is damaged; left out"), std::string::npos) << get.out;
  EXPECT_EQ(ReadFileBytes(folder / "copy/good"), "good");
}

}  // namespace
