/*
 * Checks which pairs of image locks conflict, using separate opens of one temporary file to stand
 * for separate programs. It also covers a lock the open mode does not allow, and the wording of
 * the messages.
 */
#include "console/devices/image_lock.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "main/platform/io_common.h"
#include "tests/support/temp_folder.h"

namespace {

// temp must be declared before image, whose initial value is built from it.
struct ImageLockTest : ::testing::Test {
  TempFolder temp;
  std::string image = temp / "card.ps2";
  void SetUp() override { temp.Write("card.ps2", std::string(4096, '\0')); }
  // Each open is a description of its own, as another program's would be.
  int Open(ImageLockKind kind) {
    return open(image.c_str(), (kind == ImageLockKind::kExclusive ? O_RDWR : O_RDONLY) | O_CLOEXEC);
  }
};

// Runs the four pairs of kinds; only shared with shared may be held together.
TEST_F(ImageLockTest, SharedLocksMeetOnlyWriters) {
  using K = ImageLockKind;
  struct Case {
    K first;
    K second;
    int expected;
  };
  const Case cases[] = {
      {K::kShared, K::kShared, 0},
      {K::kShared, K::kExclusive, -IO_EBUSY},
      {K::kExclusive, K::kShared, -IO_EBUSY},
      {K::kExclusive, K::kExclusive, -IO_EBUSY},
  };
  for (const Case& c : cases) {
    const int holder = Open(c.first);
    const int other = Open(c.second);
    ASSERT_GE(holder, 0);
    ASSERT_GE(other, 0);
    EXPECT_EQ(TakeImageLock(holder, c.first), 0);
    EXPECT_EQ(TakeImageLock(other, c.second), c.expected) << static_cast<int>(c.first) << static_cast<int>(c.second);
    // The second lock was refused or granted above; with the holder closed it must succeed in both
    // cases, since asking again for a lock already held is no conflict.
    close(holder);
    // Closing the holder's file gives the image free.
    EXPECT_EQ(TakeImageLock(other, c.second), 0);
    close(other);
  }
}

TEST_F(ImageLockTest, ALockOfTheWrongKindForTheOpenIsAnErrorNotBusy) {
  const int readOnly = Open(ImageLockKind::kShared);
  ASSERT_GE(readOnly, 0);
  // A write lock needs a descriptor open for writing, so the host refuses this one although nobody
  // else holds the image.
  const int rc = TakeImageLock(readOnly, ImageLockKind::kExclusive);
  EXPECT_NE(rc, 0);
  EXPECT_NE(rc, -IO_EBUSY);
  close(readOnly);
}

TEST(ImageLockMessage, NamesTheImageAndTheOtherProgram) {
  EXPECT_EQ(ImageInUseMessage("mc0.ps2").rfind("mc0.ps2 is in use by another program", 0), 0u);
  EXPECT_NE(ImageSharedWarning("mc0.ps2").find("may be changing"), std::string::npos);
}

}  // namespace
