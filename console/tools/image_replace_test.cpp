// Replacing an image file whole: the new bytes under the old name, the old file kept
// when that fails, the lock moved to the new file.
#include "console/tools/image_replace.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "console/devices/image_lock.h"
#include "main/platform/io_common.h"
#include "tests/support/temp_folder.h"

namespace {

TEST(ImageReplace, TheNewBytesTakeTheNameAndTheModeStays) {
  TempFolder folder;
  folder.Write("card.ps2", "old contents");
  chmod((folder / "card.ps2").c_str(), 0640);
  const std::string bytes = "new and longer contents";
  ASSERT_EQ(ReplaceImageFile(folder / "card.ps2", bytes.data(), bytes.size(), nullptr, nullptr), 0);
  EXPECT_EQ(folder.Read("card.ps2"), bytes);
  struct stat info {};
  ASSERT_EQ(stat((folder / "card.ps2").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 07777, 0640u);
  // An image of another user keeps its owner when this program may keep it so (root).
  if (geteuid() == 0) {
    ASSERT_EQ(chown((folder / "card.ps2").c_str(), 1234, 5678), 0);
    ASSERT_EQ(ReplaceImageFile(folder / "card.ps2", "x", 1, nullptr, nullptr), 0);
    ASSERT_EQ(stat((folder / "card.ps2").c_str(), &info), 0);
    EXPECT_EQ(info.st_uid, 1234u);
    EXPECT_EQ(info.st_gid, 5678u);
  }
  EXPECT_FALSE(std::filesystem::exists(folder / ".card.ps2.kestrel-new"));
}

TEST(ImageReplace, AFailedReplaceKeepsTheOldFile) {
  TempFolder folder;
  folder.Write("card.ps2", "old contents");
  // A stale scratch file left by a killed run is no obstacle; a folder in the way of
  // the rename is, and then nothing changes.
  folder.Write(".card.ps2.kestrel-new", "stale");
  ASSERT_EQ(ReplaceImageFile(folder / "card.ps2", "x", 1, nullptr, nullptr), 0);
  EXPECT_EQ(folder.Read("card.ps2"), "x");
  std::filesystem::create_directories(folder / "dir.ps2/inside");
  EXPECT_EQ(ReplaceImageFile(folder / "dir.ps2", "y", 1, nullptr, nullptr), -IO_EIO);
  EXPECT_TRUE(std::filesystem::is_directory(folder / "dir.ps2/inside"));
  EXPECT_FALSE(std::filesystem::exists(folder / ".dir.ps2.kestrel-new"));
}

TEST(ImageReplace, TheLockMovesToTheNewFile) {
  TempFolder folder;
  folder.Write("card.ps2", "old");
  int held = open((folder / "card.ps2").c_str(), O_RDWR);
  ASSERT_EQ(TakeImageLock(held, ImageLockKind::kExclusive), 0);
  ASSERT_EQ(ReplaceImageFile(folder / "card.ps2", "new", 3, [](int fd) { return TakeImageLock(fd, ImageLockKind::kExclusive); }, &held), 0);
  // Another open of the image, the new file, finds it locked.
  const int other = open((folder / "card.ps2").c_str(), O_RDWR);
  EXPECT_EQ(TakeImageLock(other, ImageLockKind::kShared), -IO_EBUSY);
  close(held);
  EXPECT_EQ(TakeImageLock(other, ImageLockKind::kShared), 0);
  close(other);
}

}  // namespace
