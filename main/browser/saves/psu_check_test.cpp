// The archive check on its own, row by row with the reason each hostile archive is
// refused for: a later layer refusing as well cannot hide a loosened check here.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "main/browser/saves/psu_archive.h"

namespace {

// A 512-byte header: mode, size and name at the layout's offsets, the rest zero.
std::string Header(uint16_t mode, uint32_t size, const std::string& name) {
  std::string h(512, '\0');
  h[0] = static_cast<char>(mode & 0xFF);
  h[1] = static_cast<char>(mode >> 8);
  for (int i = 0; i < 4; ++i) h[4 + i] = static_cast<char>((size >> (8 * i)) & 0xFF);
  h.replace(0x40, std::min<size_t>(name.size(), 32), name.substr(0, 32));
  return h;
}
std::string Folder(uint32_t members, const std::string& name = "SAVE") { return Header(0x8427, members, name); }
const std::string kDots = Header(0x8427, 0, ".") + Header(0x8427, 0, "..");
std::string File(const std::string& name, const std::string& data) {
  const size_t fill = (1024 - data.size() % 1024) % 1024;
  return Header(0x8497, static_cast<uint32_t>(data.size()), name) + data + std::string(fill, '\xFF');
}

int ReadAt(void* context, long long offset, void* buffer, int length) {
  const std::string& bytes = *static_cast<const std::string*>(context);
  if (offset < 0 || offset > static_cast<long long>(bytes.size())) return -1;
  const size_t count = std::min<size_t>(static_cast<size_t>(length), bytes.size() - static_cast<size_t>(offset));
  std::memcpy(buffer, bytes.data() + offset, count);
  return static_cast<int>(count);
}

// size: what the source says it holds (the reader gives all of bytes regardless).
int Check(const std::string& bytes, PsuArchive* archive, std::string* why, long long size = -1) {
  char reason[200] = "";
  const PsuSource source{const_cast<std::string*>(&bytes), ReadAt, size < 0 ? static_cast<long long>(bytes.size()) : size};
  const int rc = CheckPsuArchive(source, archive, reason, sizeof reason);
  *why = reason;
  return rc;
}

TEST(PsuCheck, EachHostileArchiveIsRefusedForItsOwnReason) {
  struct Case {
    const char* what;
    std::string bytes;
    const char* reason;
  } cases[] = {
      {"shorter than a header", std::string(511, 'x'), "not a save archive: shorter than one header"},
      {"a file header first", File("A", "abcd"), "not a save archive: its first header is not a folder"},
      // Four headers after the first fit exactly; five do not.
      {"one member more than the file holds", Folder(5) + kDots + Header(0x8497, 0, "A") + Header(0x8497, 0, "B"),
       "names more members than it can hold"},
      {"a billion members", Folder(1000000000) + kDots, "names more members than it can hold"},
      {"the last header cut short", Folder(4) + kDots + File("A", std::string(1024, 'a')) + std::string(256, '\0'),
       "ends inside a member header"},
      {"a member one byte past the end", Folder(3) + kDots + Header(0x8497, 1025, "A") + std::string(1024, 'a'),
       "member \"A\" runs past the end"},
      {"a folder member with contents", Folder(3) + kDots + Header(0x8427, 2, "SUB") + kDots,
       "member \"SUB\" is a folder"},
      {"the attribute file", Folder(3) + kDots + File("PS2_MC_Backup_Attributes.BUP.bin", std::string(64, 'r')),
       "member name \"PS2_MC_Backup_Attributes.BUP.bin\" is not a plain file name"},
      {"a colon", Folder(3) + kDots + File("mc0:BOOT", "boot"), "member name \"mc0:BOOT\" is not a plain"},
      {"two dots", Folder(3) + kDots + File("..", "up"), "member name \"..\" is not a plain"},
      {"a slash", Folder(3) + kDots + File("A/B", "ab"), "member name \"A/B\" is not a plain"},
      {"a control byte", Folder(3) + kDots + File("A\nB", "ab"), "member name \"A\\x0AB\" is not a plain"},
      {"an escape", Folder(3) + kDots + File("\x1B[2J", "ab"), "member name \"\\x1B[2J\" is not a plain"},
      {"a byte above 127", Folder(3) + kDots + File("caf\xE9", "ab"), "member name \"caf\\xE9\" is not a plain"},
      {"two members of one name", Folder(4) + kDots + File("A", "first") + File("A", "second"),
       "member \"A\" appears twice"},
      {"a folder name that climbs", Folder(2, "..") + kDots, "the save's name \"..\" is not a plain folder name"},
      {"a folder name with a colon", Folder(2, "mc0:") + kDots, "the save's name \"mc0:\" is not a plain"},
      {"a folder name with ESC", Folder(2, "S\x1B") + kDots, "the save's name \"S\\x1B\" is not a plain"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PsuArchive archive;
    std::string why;
    EXPECT_EQ(Check(c.bytes, &archive, &why), -1);
    EXPECT_NE(why.find(c.reason), std::string::npos) << why;
  }
}

TEST(PsuCheck, TheBoundsHoldExactlyAndTheRoomIsCountedInClusters) {
  PsuArchive archive;
  std::string why;
  // Exactly as many headers as the file holds, and a member ending at the last byte.
  EXPECT_EQ(Check(Folder(4) + kDots + Header(0x8497, 0, "A") + Header(0x8497, 0, "B"), &archive, &why), 0) << why;
  EXPECT_EQ(Check(Folder(3) + kDots + Header(0x8497, 1024, "A") + std::string(1024, 'a'), &archive, &why), 0) << why;
  // Files of 10, 1024 and 1025 bytes take 1, 1 and 2 clusters; the folder's five entries
  // ("." and ".." with the three) take three clusters of two entries: 7 KiB in all.
  const std::string three = Folder(5) + kDots + File("A", std::string(10, 'a')) + File("B", std::string(1024, 'b')) +
                            File("C", std::string(1025, 'c'));
  ASSERT_EQ(Check(three, &archive, &why), 0) << why;
  EXPECT_EQ(archive.files, 3u);
  EXPECT_EQ(archive.cardBytes, 7 * 1024);
  // Headers are read only inside the archive's size, whatever the reader would give.
  const std::string four = Folder(4) + kDots + File("A", std::string(1024, 'a')) + Header(0x8497, 0, "B");
  ASSERT_EQ(Check(four, &archive, &why), 0) << why;
  EXPECT_EQ(Check(four, &archive, &why, static_cast<long long>(four.size()) - 1), -1);
  EXPECT_NE(why.find("ends inside a member header"), std::string::npos) << why;
  // An empty save still has its folder cluster for "." and "..".
  ASSERT_EQ(Check(Folder(2) + kDots, &archive, &why), 0) << why;
  EXPECT_EQ(archive.cardBytes, 1024);
}

}  // namespace
