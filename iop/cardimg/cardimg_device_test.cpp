/*
 * Drives the card-image driver through the fileXio calls and checks result codes, file contents
 * and the bytes left in the image file. Each test starts the driver module anew beside a temporary
 * folder served as device cimg:, and MountFormatted puts an empty card on vmc0: where one is
 * needed. Calls go from a path or descriptor on a vmc unit through the driver to the image in that
 * folder, which can also be read directly once the image is unmounted. Descriptors have to be
 * closed before the fixture's tear-down counts them.
 */
#include "iop/cardimg/cardimg.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "console/devices/card_journal.h"
#include "console/devices/host_folder_device.h"
#include "console/devices/image_lock.h"
#include "console/iop/iomanager.h"
#include "console/iop/iop_console.h"
#include "console/iop/iop_model.h"
#include "iop/cardimg/card_bytes.h"
#include "main/platform/filexio.h"
#include "tests/support/fake_device.h"
#include "tests/support/temp_folder.h"

namespace {

// Both sizes hold 16384 pages: 16384 * 528 = 8650752 with spare areas, 16384 * 512 = 8388608
// without. A blank image is all zeros, so its length is the only thing that tells the two layouts
// apart.
constexpr int kSpareImage = 8650752;
constexpr int kPlainImage = 8388608;

struct CardImgDeviceTest : ::testing::Test {
  TempFolder temp;
  void SetUp() override {
    IopReset();
    HostFolderDevice device;
    device.name = "cimg";
    device.unitFolders = {temp.path};
    ASSERT_EQ(AddHostFolderDevice(device), 0);
    // Cleared after the folder device is added and before the driver starts, so that the console
    // text a test searches begins with what the driver's start prints.
    IopConsoleClear();
    const std::vector<unsigned char> image = MakeIopModuleImage("cardimg");
    int result = -1;
    // Two outcomes are checked: the return value has to be positive, and the start result
    // delivered through `result` has to be 0. The preset -1 makes a start that stores nothing fail
    // too.
    ASSERT_GT(IopStartModuleImage(image.data(), static_cast<unsigned>(image.size()), 0, nullptr,
                                  &result), 0);
    ASSERT_EQ(result, 0);
  }
  void TearDown() override {
    // The results are ignored because a test may have unmounted its image already, or removed the
    // whole driver.
    fileXioUmount("vmc0:");
    fileXioUmount("vmc1:");
    // A descriptor stays open until it is closed, even when its image was unmounted first, so a
    // test that forgets the close fails here.
    EXPECT_EQ(IomanOpenDescriptorCount(), 0);
    IopReset();
  }
  // A fresh formatted card on vmc0: from an image file of `size` zero bytes.
  void MountFormatted(int size = kSpareImage, const char* name = "card.ps2") {
    temp.Write(name, std::string(static_cast<size_t>(size), '\0'));
    const std::string image = std::string("cimg:") + name;
    ASSERT_EQ(fileXioMount("vmc0:", image.c_str(), 0), 0);
    ASSERT_EQ(fileXioFormat("vmc0:", nullptr, nullptr, 0), 0);
    // Formatting an image that was mounted blank does not make that mount usable: calls go on
    // returning kVmcNotFormatted until the image is mounted again.
    ASSERT_EQ(fileXioUmount("vmc0:"), 0);
    ASSERT_EQ(fileXioMount("vmc0:", image.c_str(), 0), 0);
  }
  // Returns the number of bytes written, or the negative code of a failed open or write. The
  // default flags do not truncate, so a shorter text written to an existing file replaces only its
  // first bytes.
  int WriteFile(const char* path, const std::string& bytes, int flags = FIO_O_WRONLY | FIO_O_CREAT) {
    const int fd = fileXioOpen(path, flags);
    if (fd < 0) return fd;
    const int put = fileXioWrite(fd, bytes.data(), static_cast<int>(bytes.size()));
    fileXioClose(fd);
    return put;
  }
  // A failed open comes back as its code in angle brackets, so a comparison shows the code instead
  // of an empty file. A read error ends the loop just as the end of the file does, leaving a
  // shorter string for the caller's comparison to catch.
  std::string ReadFile(const char* path) {
    const int fd = fileXioOpen(path, FIO_O_RDONLY);
    if (fd < 0) return "<" + std::to_string(fd) + ">";
    std::string all;
    char buffer[4096];
    int got;
    while ((got = fileXioRead(fd, buffer, sizeof buffer)) > 0) all.append(buffer, got);
    fileXioClose(fd);
    return all;
  }
  // Names come in the order the folder's slots are read, and the tests compare that order as well.
  // A failed open gives a single name made of the error code.
  std::vector<std::string> List(const char* path) {
    std::vector<std::string> names;
    const int fd = fileXioDopen(path);
    if (fd < 0) return {"<" + std::to_string(fd) + ">"};
    iox_dirent_t entry;
    while (fileXioDread(fd, &entry) > 0) names.emplace_back(entry.name);
    fileXioDclose(fd);
    return names;
  }
  // The free space is the result of the request itself, so a negative value would be an error
  // code. It changes in steps of whole 1024-byte clusters.
  int FreeBytes() { return fileXioDevctl("vmc0:", kVmcDevctlFreeBytes, nullptr, 0, nullptr, 0); }
};

// The i * 31 part repeats every 256 bytes and would make all clusters alike; i / 1024 shifts each
// one by 1, so a cluster read from the wrong place shows up. With seed 1, byte 0 is 7 and byte
// 1024 is 8.
std::string Pattern(size_t size, int seed) {
  std::string bytes(size, '\0');
  for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>((i * 31 + seed * 7 + i / 1024) & 0xFF);
  return bytes;
}

TEST_F(CardImgDeviceTest, StartPrintsVersionAndRegistersTheDevice) {
  EXPECT_NE(IopConsoleText().find("cardimgfs: Version 1.2\n"), std::string::npos);
  iop_device_t* device = iomanX_GetDevice("vmc");
  ASSERT_NE(device, nullptr);
  EXPECT_STREQ(device->desc, "Virtual Memory Card s_Vmc_Driver");
  EXPECT_EQ(device->type, 0x10000010u);
  EXPECT_EQ(device->version, 1u);
}

TEST_F(CardImgDeviceTest, MountResults) {
  std::string bad(kPlainImage, '\0');
  std::memcpy(bad.data(), "Sony PS2 Memory Card Format 1.2.0.0", 35);
  bad[0x150] = 1;  // a PS1 card type
  temp.Write("ps1.ps2", bad);
  // 1000 bytes are enough for the superblock to be read, so this image fails on its size, while
  // the 100-byte one below fails at the read.
  temp.Write("odd.ps2", std::string(1000, '\0'));
  temp.Write("short.ps2", std::string(100, '\0'));
  temp.Write("blank.ps2", std::string(kPlainImage, '\0'));
  struct Case {
    const char* image;
    int rc;
  } cases[] = {
      {"cimg:missing.ps2", kVmcCannotOpenImage}, {"cimg:short.ps2", kVmcShortSuperblock},
      {"cimg:ps1.ps2", kVmcNotPs2Card},          {"cimg:odd.ps2", kVmcBadImageSize},
      {"cimg:blank.ps2", 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(fileXioMount("vmc1:", c.image, 0), c.rc) << c.image;
    // Frees the unit whatever the case returned, so that the next case cannot meet
    // kVmcAlreadyMounted instead of its own result.
    fileXioUmount("vmc1:");
  }
  // An unformatted card mounts, but only format works on it.
  ASSERT_EQ(fileXioMount("vmc1:", "cimg:blank.ps2", 0), 0);
  EXPECT_EQ(fileXioMount("vmc1:", "cimg:blank.ps2", 0), kVmcAlreadyMounted);
  EXPECT_EQ(fileXioDopen("vmc1:/"), kVmcNotFormatted);
  EXPECT_EQ(fileXioDopen("vmc0:/"), kVmcNoImage);
  EXPECT_EQ(fileXioFormat("vmc1:", nullptr, nullptr, 0), 0);
  EXPECT_EQ(fileXioDopen("vmc1:/"), kVmcNotFormatted) << "used after mounting it again";
  EXPECT_EQ(fileXioUmount("vmc1:"), 0);
  ASSERT_EQ(fileXioMount("vmc1:", "cimg:blank.ps2", 0), 0);
  EXPECT_EQ(List("vmc1:/"), (std::vector<std::string>{".", ".."}));
  // The same image on the other unit too would have two caches handing out the same
  // clusters: refused, in either spelling; another image mounts.
  EXPECT_EQ(fileXioMount("vmc0:", "cimg:blank.ps2", 0), kVmcAlreadyMounted);
  EXPECT_EQ(fileXioMount("vmc0:", "cimg:/blank.ps2", 0), kVmcAlreadyMounted);
  // Other spellings of the same file: the unit number, extra components, a link, and
  // another device over the same folder.
  std::filesystem::create_directory(temp / "sub");
  std::filesystem::create_symlink(temp / "blank.ps2", temp / "link.ps2");
  HostFolderDevice again;
  again.name = "cimgb";
  again.unitFolders = {temp.path};
  ASSERT_EQ(AddHostFolderDevice(again), 0);
  // Comparing the names as text would miss these: the link and the second device share no spelling
  // with the mounted path, so the refusal has to rest on the file behind the name.
  for (const char* spelling : {"cimg0:blank.ps2", "cimg0://./blank.ps2", "cimg:sub/../blank.ps2",
                               "cimg:link.ps2", "cimgb:blank.ps2"})
    EXPECT_EQ(fileXioMount("vmc0:", spelling, 0), kVmcAlreadyMounted) << spelling;
  temp.Write("other.ps2", std::string(kPlainImage, '\0'));
  EXPECT_EQ(fileXioMount("vmc0:", "cimg:other.ps2", 0), 0);
  fileXioUmount("vmc0:");
  fileXioUmount("vmc1:");
  EXPECT_EQ(fileXioMount("vmc0:", "cimg:blank.ps2", 0), 0);  // free again once unmounted
  fileXioUmount("vmc0:");
}

TEST_F(CardImgDeviceTest, UnsupportedOperations) {
  MountFormatted();
  EXPECT_EQ(fileXioSync("vmc0:", 0), kVmcNotSupported);
  const int fd = fileXioOpen("vmc0:/a", FIO_O_RDWR | FIO_O_CREAT);
  ASSERT_GT(fd, 0);
  // The descriptor is valid, so the refusal concerns the call itself; positions are set with
  // fileXioLseek instead.
  EXPECT_EQ(fileXioLseek64(fd, 0, FIO_SEEK_SET), kVmcNotSupported);
  EXPECT_EQ(fileXioIoctl2(fd, 1, nullptr, 0, nullptr, 0), kVmcNotSupported);
  fileXioClose(fd);
}

TEST_F(CardImgDeviceTest, FilesWrittenInChunksReadBack) {
  MountFormatted();
  const int fd = fileXioOpen("vmc0:/f.bin", FIO_O_WRONLY | FIO_O_CREAT);
  ASSERT_GT(fd, 0);
  // Measured after the open, because the new entry needs a second cluster for the root folder,
  // which would otherwise be counted with the file's data.
  const int freeBefore = FreeBytes();
  const std::string data = Pattern(1500, 1);
  EXPECT_EQ(fileXioWrite(fd, data.data(), 1000), 1000);
  // Starts inside the first cluster: 24 bytes fill it up to 1024 and the other 476 go into a newly
  // taken one.
  EXPECT_EQ(fileXioWrite(fd, data.data() + 1000, 500), 500);
  fileXioClose(fd);
  EXPECT_EQ(ReadFile("vmc0:/f.bin"), data);
  EXPECT_EQ(freeBefore - FreeBytes(), 2 * 1024) << "1500 bytes occupy 2 clusters";

  // Writing 10 bytes at the start of a 3000-byte file keeps its size.
  const std::string big = Pattern(3000, 2);
  ASSERT_EQ(WriteFile("vmc0:/g.bin", big), 3000);
  ASSERT_EQ(WriteFile("vmc0:/g.bin", "0123456789", FIO_O_WRONLY), 10);
  iox_stat_t stat;
  ASSERT_EQ(fileXioGetStat("vmc0:/g.bin", &stat), 0);
  EXPECT_EQ(stat.size, 3000u);
  EXPECT_EQ(stat.mode, 0x8417u);
  EXPECT_EQ(ReadFile("vmc0:/g.bin"), "0123456789" + big.substr(10));

  // Truncate empties, append adds at the end.
  ASSERT_EQ(WriteFile("vmc0:/g.bin", "new", FIO_O_WRONLY | FIO_O_TRUNC), 3);
  // The file is 3 bytes long when it is opened again, and the append flag alone moves the write to
  // offset 3.
  ASSERT_EQ(WriteFile("vmc0:/g.bin", "+end", FIO_O_WRONLY | FIO_O_APPEND), 4);
  EXPECT_EQ(ReadFile("vmc0:/g.bin"), "new+end");
  EXPECT_EQ(fileXioOpen("vmc0:/nothing", FIO_O_RDONLY), kVmcFail);
}

TEST_F(CardImgDeviceTest, SeekBeyondTheEndFailsAndKeepsThePosition) {
  MountFormatted();
  ASSERT_EQ(WriteFile("vmc0:/s", Pattern(2100, 3)), 2100);
  const int fd = fileXioOpen("vmc0:/s", FIO_O_RDONLY);
  ASSERT_GT(fd, 0);
  // Position 1030 lies 6 bytes into the second cluster, so the byte read after the refused seek
  // shows that both cluster and offset were kept. The end itself, 2100, is still a valid position,
  // where a read returns 0; 2101 is the first one refused.
  EXPECT_EQ(fileXioLseek(fd, 1030, FIO_SEEK_SET), 1030);
  EXPECT_EQ(fileXioLseek(fd, 2101, FIO_SEEK_SET), kVmcFail);
  EXPECT_EQ(fileXioLseek(fd, 0, FIO_SEEK_CUR), 1030);
  char byte;
  EXPECT_EQ(fileXioRead(fd, &byte, 1), 1);
  EXPECT_EQ(byte, Pattern(2100, 3)[1030]);
  EXPECT_EQ(fileXioLseek(fd, 0, FIO_SEEK_END), 2100);
  EXPECT_EQ(fileXioRead(fd, &byte, 1), 0);
  fileXioClose(fd);
}

TEST_F(CardImgDeviceTest, RemoveCleanAndFreeBytes) {
  MountFormatted();
  ASSERT_EQ(WriteFile("vmc0:/r", ""), 0);  // the root's second cluster holds the entry
  const int freeBefore = FreeBytes();
  ASSERT_EQ(WriteFile("vmc0:/r", Pattern(5000, 4)), 5000);
  // 5000 bytes round up to 5 clusters, 5120 bytes.
  EXPECT_EQ(FreeBytes(), freeBefore - 5 * 1024);
  EXPECT_EQ(fileXioRemove("vmc0:/r"), 0);
  // Deleted chain links count as free already; cleaning turns them into free words.
  EXPECT_EQ(FreeBytes(), freeBefore);
  EXPECT_EQ(fileXioDevctl("vmc0:", kVmcDevctlClean, nullptr, 0, nullptr, 0), 0);
  EXPECT_EQ(FreeBytes(), freeBefore);
  EXPECT_EQ(fileXioRemove("vmc0:/r"), kVmcFail) << "already deleted";
  iox_stat_t stat;
  EXPECT_EQ(fileXioGetStat("vmc0:/r", &stat), kVmcFail);
}

TEST_F(CardImgDeviceTest, MkdirRightAfterRemoveMakesTheFolder) {
  MountFormatted();
  ASSERT_EQ(WriteFile("vmc0:/x", "x"), 1);
  ASSERT_EQ(fileXioRemove("vmc0:/x"), 0);
  EXPECT_EQ(fileXioMkdir("vmc0:/SAVES"), 0);
  EXPECT_EQ(List("vmc0:/SAVES"), (std::vector<std::string>{".", ".."}));
  EXPECT_EQ(fileXioMkdir("vmc0:/SAVES"), kVmcFail) << "exists";
  EXPECT_EQ(fileXioMkdir("vmc0:/"), kVmcFail);
  // The console is searched as well, so a mkdir that gave up part of the way and said so fails the
  // test even if its result looked right.
  EXPECT_EQ(IopConsoleText().find("mkdir stopped"), std::string::npos);
}

TEST_F(CardImgDeviceTest, FoldersListRenameAndRemove) {
  MountFormatted();
  ASSERT_EQ(fileXioMkdir("vmc0:/SAVES"), 0);
  ASSERT_EQ(WriteFile("vmc0:/SAVES/a", "a"), 1);
  ASSERT_EQ(WriteFile("vmc0:/SAVES/b", "b"), 1);
  ASSERT_EQ(fileXioMkdir("vmc0:/SAVES/sub/"), 0);
  EXPECT_EQ(List("vmc0:/SAVES/"), (std::vector<std::string>{".", "..", "a", "b", "sub"}));
  ASSERT_EQ(fileXioRemove("vmc0:/SAVES/a"), 0);
  EXPECT_EQ(List("vmc0:/SAVES"), (std::vector<std::string>{".", "..", "b", "sub"}))
      << "a deleted entry is skipped";
  iox_stat_t stat;
  ASSERT_EQ(fileXioGetStat("vmc0:/SAVES", &stat), 0);
  EXPECT_EQ(stat.mode, 0x8427u);
  // The five are ".", "..", the deleted "a", "b" and "sub". Removing a file does not lower the
  // count, so it cannot serve as the number of live names.
  EXPECT_EQ(stat.size, 5u) << "the entry count, deleted slots included";

  // The new name is accepted as a full path here and as a bare name in the next call; both are
  // checked against the names in the entry's own folder.
  EXPECT_EQ(fileXioRename("vmc0:/SAVES/b", "vmc0:/SAVES/c"), 0);
  EXPECT_EQ(fileXioRename("vmc0:/SAVES/c", "sub"), kVmcFail) << "name taken";
  EXPECT_EQ(fileXioRename("vmc0:/", "x"), kVmcFail);
  EXPECT_EQ(ReadFile("vmc0:/SAVES/c"), "b");
  // A new file takes over the slot of a deleted one of the same name.
  ASSERT_EQ(WriteFile("vmc0:/SAVES/a", "again"), 5);
  EXPECT_EQ(List("vmc0:/SAVES"), (std::vector<std::string>{".", "..", "a", "c", "sub"}));

  const int freeBefore = FreeBytes();
  // The folder still holds two files and a subfolder: rmdir takes the contents along instead of
  // refusing, and their clusters become free.
  EXPECT_EQ(fileXioRmdir("vmc0:/SAVES"), 0);
  EXPECT_EQ(List("vmc0:/"), (std::vector<std::string>{".", ".."}));
  EXPECT_GT(FreeBytes(), freeBefore);
  EXPECT_EQ(fileXioRmdir("vmc0:/"), kVmcFail);
  // The removed folder can be made again and is empty.
  ASSERT_EQ(fileXioMkdir("vmc0:/SAVES"), 0);
  EXPECT_EQ(List("vmc0:/SAVES"), (std::vector<std::string>{".", ".."}));
}

TEST_F(CardImgDeviceTest, ChstatWritesTheChosenFields) {
  MountFormatted();
  ASSERT_EQ(WriteFile("vmc0:/t", "t"), 1);
  iox_stat_t stat{};
  // The year is stored low byte first: 2011 is 0x07DB, giving 0xDB and then 0x07.
  const uint8_t when[8] = {0, 5, 6, 7, 8, 9, 2011 & 0xFF, 2011 >> 8};
  std::memcpy(stat.ctime, when, 8);
  std::memcpy(stat.mtime, when, 8);
  stat.mode = 0x0000;  // cannot take the exists or kind bits away
  stat.attr = 0x1234;
  ASSERT_EQ(fileXioChStat("vmc0:/t", &stat, FIO_CST_CT | FIO_CST_MT | FIO_CST_ATTR | FIO_CST_MODE), 0);
  iox_stat_t got;
  ASSERT_EQ(fileXioGetStat("vmc0:/t", &got), 0);
  EXPECT_EQ(std::memcmp(got.ctime, when, 8), 0);
  EXPECT_EQ(std::memcmp(got.mtime, when, 8), 0);
  EXPECT_EQ(got.attr, 0x1234u);
  // The file was created with mode 0x8417. Asking for 0 clears everything except 0x8000 and
  // 0x0010, which together make 0x8010.
  EXPECT_EQ(got.mode, 0x8010u);
}

TEST_F(CardImgDeviceTest, RecoverBringsBackADeletedFile) {
  MountFormatted();
  const std::string data = Pattern(4000, 5);
  ASSERT_EQ(WriteFile("vmc0:/keep", data), 4000);
  ASSERT_EQ(fileXioRemove("vmc0:/keep"), 0);
  // This descriptor only carries the request; the file to bring back is named in the argument.
  // Nothing is written through it, so the four clusters of the deleted file are not taken for new
  // data before the recovery.
  const int fd = fileXioOpen("vmc0:/other", FIO_O_WRONLY | FIO_O_CREAT);
  ASSERT_GT(fd, 0);
  EXPECT_EQ(fileXioIoctl(fd, kVmcIoctlRecover, const_cast<char*>("vmc0:/keep")), 0);
  fileXioClose(fd);
  EXPECT_EQ(ReadFile("vmc0:/keep"), data);
}

TEST_F(CardImgDeviceTest, FullCardRefusesTheWriteAndKeepsOtherFiles) {
  MountFormatted(kPlainImage);
  const std::string keep = Pattern(10000, 6);
  ASSERT_EQ(WriteFile("vmc0:/keep", keep), 10000);
  // Taken before "big" exists, yet still valid afterwards: its entry goes into the root's fourth
  // slot, beside "keep" in the second cluster, and costs no space.
  const int free = FreeBytes();
  const int fd = fileXioOpen("vmc0:/big", FIO_O_WRONLY | FIO_O_CREAT);
  ASSERT_GT(fd, 0);
  const std::string big = Pattern(static_cast<size_t>(free) + 1024, 7);
  // The text is one cluster longer than the free space. The write is refused as a whole, not cut
  // short, and the descriptor stays usable at position 0 for the exact fill below.
  EXPECT_EQ(fileXioWrite(fd, big.data(), static_cast<int>(big.size())), kVmcFail);
  EXPECT_EQ(FreeBytes(), free) << "nothing was taken";
  // Filling the card exactly works.
  EXPECT_EQ(fileXioWrite(fd, big.data(), free), free);
  EXPECT_EQ(FreeBytes(), 0);
  EXPECT_EQ(fileXioWrite(fd, "x", 1), kVmcFail);
  fileXioClose(fd);
  EXPECT_EQ(ReadFile("vmc0:/keep"), keep);
  EXPECT_EQ(ReadFile("vmc0:/big"), big.substr(0, static_cast<size_t>(free)));
  // No room for another folder entry cluster either.
  EXPECT_EQ(fileXioMkdir("vmc0:/more"), kVmcFail);
  EXPECT_EQ(fileXioDevctl("vmc0:", kVmcDevctlCheck, nullptr, 0, nullptr, 0), 0);
}

TEST_F(CardImgDeviceTest, DescriptorsOfAnUnmountedImageAreRefused) {
  MountFormatted();
  ASSERT_EQ(WriteFile("vmc0:/a", "abc"), 3);
  const int fd = fileXioOpen("vmc0:/a", FIO_O_RDONLY);
  ASSERT_GT(fd, 0);
  ASSERT_EQ(fileXioUmount("vmc0:"), 0);
  char buffer[4];
  EXPECT_EQ(fileXioRead(fd, buffer, 3), kVmcNoImage);
  temp.Write("other.ps2", std::string(kPlainImage, '\0'));
  ASSERT_EQ(fileXioMount("vmc0:", "cimg:other.ps2", 0), 0);
  // The unit has an image again, but the old descriptor does not come back to life: it gets the
  // answer that fits the blank card now mounted.
  EXPECT_EQ(fileXioRead(fd, buffer, 3), kVmcNotFormatted);
  fileXioClose(fd);
}

TEST_F(CardImgDeviceTest, DescriptorsOpenedBeforeAFormatAreRefused) {
  MountFormatted();
  ASSERT_EQ(WriteFile("vmc0:/old", std::string(1500, 'o')), 1500);
  const int fd = fileXioOpen("vmc0:/old", FIO_O_RDWR);
  ASSERT_GT(fd, 0);
  // This card was mounted already formatted, so it can be used straight after the format, without
  // the second mount a blank image needs.
  ASSERT_EQ(fileXioFormat("vmc0:", nullptr, nullptr, 0), 0);
  // The new file system's first file takes the clusters the old file had.
  ASSERT_EQ(WriteFile("vmc0:/new", std::string(1500, 'n')), 1500);
  // If the old descriptor still worked, these 4 bytes would land in a cluster that now belongs to
  // the new file. The comparison and the check request below confirm that neither the data nor the
  // chains were touched.
  EXPECT_EQ(fileXioWrite(fd, "xxxx", 4), kVmcFail);
  char buffer[4];
  EXPECT_EQ(fileXioRead(fd, buffer, 4), kVmcFail);
  fileXioClose(fd);
  EXPECT_EQ(ReadFile("vmc0:/new"), std::string(1500, 'n'));
  EXPECT_EQ(fileXioDevctl("vmc0:", kVmcDevctlCheck, nullptr, 0, nullptr, 0), 0);
}


// What was written through a card image reaches its device's storage: the image is
// flushed when it is unmounted and when the driver goes (switch-off).
TEST_F(CardImgDeviceTest, TheImageIsFlushedAtUnmountAndSwitchOff) {
  FakeDevice store("fimg");
  ASSERT_EQ(store.Register(), 0);
  store.files["0:card.ps2"] = std::string(kPlainImage, '\0');
  ASSERT_EQ(fileXioMount("vmc1:", "fimg:card.ps2", 0), 0);
  ASSERT_EQ(fileXioFormat("vmc1:", nullptr, nullptr, 0), 0);
  // Emptied so that the first line logged afterwards comes from the unmount, which shows that the
  // flush precedes any other logged operation.
  store.log.clear();
  ASSERT_EQ(fileXioUmount("vmc1:"), 0);
  ASSERT_FALSE(store.log.empty());
  EXPECT_EQ(store.log.front(), "sync fimg:card.ps2");
  ASSERT_EQ(fileXioMount("vmc1:", "fimg:card.ps2", 0), 0);
  store.log.clear();
  // The fake device is local to the test body and is gone before TearDown runs, so the driver has
  // to let go of the image here.
  DelDrv("vmc");  // the driver goes, as at switch-off
  ASSERT_FALSE(store.log.empty());
  EXPECT_EQ(store.log.front(), "sync fimg:card.ps2");
}

}  // namespace

namespace {

// A mounted image is locked against other programs for as long as it is mounted.
TEST_F(CardImgDeviceTest, AMountedImageIsLockedAndAnImageInUseIsRefused) {
  MountFormatted();
  const std::string path = temp / "card.ps2";
  // A second open of the image file plays the other program. The mount has it locked for writing,
  // so even a shared lock is refused with -IO_EBUSY.
  const int other = open(path.c_str(), O_RDWR | O_CLOEXEC);
  ASSERT_GE(other, 0);
  EXPECT_EQ(TakeImageLock(other, ImageLockKind::kShared), -IO_EBUSY);
  ASSERT_EQ(fileXioUmount("vmc0:"), 0);
  // Now another program holds it.
  ASSERT_EQ(TakeImageLock(other, ImageLockKind::kShared), 0);
  EXPECT_EQ(fileXioMount("vmc0:", "cimg:card.ps2", 0), kVmcImageInUse);
  // A read-only mount shares the image with readers.
  EXPECT_EQ(fileXioMount("vmc0:", "cimg:card.ps2", kVmcMountReadOnly), 0);
  ASSERT_EQ(fileXioUmount("vmc0:"), 0);
  // The same descriptor goes from shared to exclusive, which requires the read-only mount to have
  // released its own lock first.
  ASSERT_EQ(TakeImageLock(other, ImageLockKind::kExclusive), 0);
  EXPECT_EQ(fileXioMount("vmc0:", "cimg:card.ps2", kVmcMountReadOnly), kVmcImageInUse);
  // The exclusive lock is still held at this point; the added flag lets the mount go ahead
  // regardless.
  EXPECT_EQ(fileXioMount("vmc0:", "cimg:card.ps2", kVmcMountReadOnly | kVmcMountUnlocked), 0);
  close(other);
}

}  // namespace

namespace {

// A mount for writing finds the image whole: a journal a killed card tool left behind
// is rolled back first.
TEST_F(CardImgDeviceTest, AMountRollsBackAnInterruptedCardToolChange) {
  MountFormatted();
  ASSERT_EQ(fileXioUmount("vmc0:"), 0);
  const std::string path = temp / "card.ps2";
  // Read while the image is unmounted, so that the file holds everything the driver had cached.
  // The same goes for the copy taken after the write.
  const std::string old = temp.Read("card.ps2");
  ASSERT_EQ(fileXioMount("vmc0:", "cimg:card.ps2", 0), 0);
  ASSERT_EQ(WriteFile("vmc0:/NEW", std::string(5000, 'n')), 5000);
  ASSERT_EQ(fileXioUmount("vmc0:"), 0);
  const std::string fresh = temp.Read("card.ps2");
  std::vector<CardRange> ranges;
  // Compares the two copies in pieces of 8 * 528 = 4224 bytes. The image divides evenly into 2048
  // of them, so no range reaches past its end.
  for (size_t at = 0; at < old.size(); at += 4224)
    if (old.compare(at, 4224, fresh, at, 4224) != 0) ranges.push_back({at, 4224});
  ASSERT_FALSE(ranges.empty());
  // The journal receives the old bytes of every changed range while the image file keeps the new
  // ones, which is the state a change leaves when it is cut off before its journal is removed.
  temp.Write("card.ps2.kestrel-journal", EncodeCardJournal(old.data(), old.size(), 528, ranges));
  ASSERT_EQ(fileXioMount("vmc0:", "cimg:card.ps2", 0), 0);
  EXPECT_EQ(List("vmc0:/"), (std::vector<std::string>{".", ".."}));
  EXPECT_FALSE(std::filesystem::exists(temp / "card.ps2.kestrel-journal"));
  ASSERT_EQ(fileXioUmount("vmc0:"), 0);
  // Compared inside EXPECT_TRUE, since EXPECT_EQ would print both images of more than 8 MB on a
  // mismatch.
  EXPECT_TRUE(temp.Read("card.ps2") == old);
}

}  // namespace
