#include "console/devices/card_journal.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "tests/support/temp_folder.h"
#include "tests/support/tool_run.h"

namespace {

std::vector<char> Bytes(const std::string& text) { return std::vector<char>(text.begin(), text.end()); }

// The layout of a small journal, byte by byte.
TEST(CardJournalLayout, RangesAreBlocksAndRepeatedBlocksAreOneByte) {
  const std::vector<char> old = Bytes("abcdabcdabcdxyz!0123456789");  // 26 bytes
  const std::string journal = EncodeCardJournal(old.data(), old.size(), 4, {{0, 14}, {20, 3}});
  const std::string expected = std::string("KCJOURN1") + std::string("\x1A\0\0\0\0\0\0\0", 8) +
                               std::string("\x04\0\0\0", 4) + std::string("\x02\0\0\0", 4) +
                               // range 0..14: "abcd", twice the same, "xy" (a short last block)
                               std::string(8, '\0') + std::string("\x0E\0\0\0\0\0\0\0", 8) +
                               std::string("\0abcd\x01\x01\0xy", 10) +
                               // range 20..23: "456"
                               std::string("\x14\0\0\0\0\0\0\0", 8) + std::string("\x03\0\0\0\0\0\0\0", 8) +
                               std::string("\0" "456", 4);
  ASSERT_EQ(journal.size(), expected.size() + 8);  // and the hash
  EXPECT_EQ(journal.substr(0, expected.size()), expected);
}

struct CardJournalTest : ::testing::Test {
  TempFolder temp;
  std::string image = temp / "card.ps2";
  std::vector<char> old = Bytes(std::string(64, 'o'));
  std::string journal = EncodeCardJournal(old.data(), old.size(), 16, {{16, 32}});
  void SetUp() override {
    // Half of the new bytes reached the image before the write-back stopped.
    temp.Write("card.ps2", std::string(16, 'o') + std::string(16, 'N') + std::string(32, 'o'));
    WriteFileBytes(CardJournalPath(image), journal);
  }
  bool JournalLeft() { return access(CardJournalPath(image).c_str(), F_OK) == 0; }
  int Recover() {
    const int fd = open(image.c_str(), O_RDWR | O_CLOEXEC);
    const int rc = RecoverCardJournal(fd, image);
    close(fd);
    return rc;
  }
};

TEST_F(CardJournalTest, ACompleteJournalRollsTheImageBack) {
  std::vector<char> inMemory = Bytes(ReadFileBytes(image));
  EXPECT_EQ(ApplyCardJournal(image, inMemory.data(), inMemory.size()), 1);
  EXPECT_EQ(inMemory, old);
  EXPECT_TRUE(JournalLeft());  // a reader changes nothing on disk
  EXPECT_EQ(Recover(), 1);
  EXPECT_EQ(ReadFileBytes(image), std::string(64, 'o'));
  EXPECT_FALSE(JournalLeft());
  EXPECT_EQ(Recover(), 0);
}

// A journal cut short, damaged or of another image was never complete: the image was not
// touched after it, and it is only removed.
TEST_F(CardJournalTest, AnIncompleteJournalIsRemovedAndTheImageKept) {
  const std::string image0 = ReadFileBytes(image);
  std::string flipped = journal;
  flipped[30] ^= 1;
  const std::string otherSize = EncodeCardJournal(std::string(65, 'o').data(), 65, 16, {{16, 32}});
  std::vector<std::string> damaged = {flipped, otherSize, ""};
  for (size_t cut = 1; cut < journal.size(); cut += 7) damaged.push_back(journal.substr(0, cut));
  for (const std::string& bytes : damaged) {
    WriteFileBytes(CardJournalPath(image), bytes);
    std::vector<char> inMemory = Bytes(image0);
    EXPECT_EQ(ApplyCardJournal(image, inMemory.data(), inMemory.size()), 0) << bytes.size();
    EXPECT_EQ(inMemory, Bytes(image0));
    EXPECT_EQ(Recover(), 0) << bytes.size();
    EXPECT_FALSE(JournalLeft());
    EXPECT_EQ(ReadFileBytes(image), image0);
  }
}

TEST_F(CardJournalTest, WrittenJournalsReachTheFolderAndGoAgain) {
  ASSERT_EQ(RemoveCardJournal(image), 0);
  EXPECT_FALSE(JournalLeft());
  ASSERT_EQ(WriteCardJournal(image, journal), 0);
  EXPECT_EQ(ReadFileBytes(CardJournalPath(image)), journal);
  EXPECT_EQ(RemoveCardJournal(image), 0);
  EXPECT_EQ(RemoveCardJournal(image), 0);  // none left is no error
}

}  // namespace
