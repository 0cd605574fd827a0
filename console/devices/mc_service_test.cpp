/*
 * Drives the memory-card service from the program's side, through the card library (mc calls) and
 * the file services (fio and fileXio calls), on real image files in a temporary console folder.
 * The fixture powers a console on over that folder and tears it down again. Library calls are
 * started first and their result is collected through Sync, so one call must be settled before the
 * next begins. Both routes reach the same two slots, which is why a file, a format or an ejection
 * made one way is then checked the other way.
 */
#include "console/devices/mc_service.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstring>
#include <string>
#include <vector>

#include "console/devices/host_folder_device.h"
#include "console/iop/iomanager.h"
#include "console/iop/iop_model.h"
#include "iop/cardimg/cardimg.h"
#include "main/platform/fileio.h"
#include "main/platform/filexio.h"
#include "main/platform/libmc.h"
#include "tests/support/temp_folder.h"

namespace {

// Gives -1 for a file that cannot be found, so a test can tell a missing image from an empty one.
long FileSize(const std::string& path) {
  struct stat info;
  return stat(path.c_str(), &info) == 0 ? static_cast<long>(info.st_size) : -1;
}

struct McServiceTest : ::testing::Test {
  TempFolder temp;
  ConsoleSettings settings;
  // With fresh true, missing card images are created and formatted; with false, a slot without an
  // image stays empty, which lets a test plant its own image first or power on again over old
  // cards. A failed ASSERT leaves only this helper, and the test body goes on.
  void PowerOn(bool fresh) {
    settings.folder = temp.path;
    settings.createMissingImages = fresh;
    ASSERT_EQ(ConsolePowerOn(settings), 0);
    ASSERT_EQ(mcInit(MC_TYPE_MC), 0);
  }
  // Ejecting again is harmless: a test that already took the cards out leaves null cards and
  // closed descriptors, which Eject skips.
  void TearDown() override {
    McServicePowerOff();
    ConsolePowerOff();
  }
  // Runs a library call and returns what mcSync reports.
  static int Sync() {
    int command = 0;
    int result = 0;
    // The value 1 means that a started call has finished; its own outcome arrives separately in
    // result, negative for an error. Calling this with nothing started would fail the expectation.
    EXPECT_EQ(mcSync(MC_WAIT, &command, &result), 1);
    return result;
  }
  // Returns the names matching a pattern, in card order. An error becomes a single name in angle
  // brackets, such as "<-4>", so it can never pass for an empty listing and one comparison covers
  // both cases. At most 64 entries are fetched.
  std::vector<std::string> Dir(int port, const char* pattern) {
    std::vector<sceMcTblGetDir> table(64);
    EXPECT_EQ(mcGetDir(port, 0, pattern, 0, 64, table.data()), 0);
    const int count = Sync();
    std::vector<std::string> names;
    // A negative count skips this loop. The length is capped at 32 because a name may fill its
    // field and leave no room for a terminating zero.
    for (int i = 0; i < count; ++i)
      names.emplace_back(reinterpret_cast<const char*>(table[i].EntryName),
                         strnlen(reinterpret_cast<const char*>(table[i].EntryName), 32));
    if (count < 0) names.push_back("<" + std::to_string(count) + ">");
    return names;
  }
  // Returns the number of bytes written, or the negative code of the failed open. The result of
  // the close is collected but dropped, so that no call is left pending for the next one.
  int WriteCardFile(int port, const char* name, const std::string& bytes) {
    mcOpen(port, 0, name, FIO_O_WRONLY | FIO_O_CREAT);
    const int fd = Sync();
    if (fd < 0) return fd;
    mcWrite(fd, bytes.data(), static_cast<int>(bytes.size()));
    const int put = Sync();
    mcClose(fd);
    Sync();
    return put;
  }
};

// The console was started from the default boot path mc0:/BOOT/BOOT.ELF, so the new card
// in slot 0 holds that folder (one cluster for its entries, one more for the root's third
// entry); the card in slot 1 is empty.
TEST_F(McServiceTest, FreshConsoleFolderGetsTwoFormattedCards) {
  PowerOn(true);
  for (int port = 0; port < 2; ++port) {
    // The size includes the spare areas: 16384 pages of 528 bytes make 8650752, the size
    // McServicePowerOn asks for.
    EXPECT_EQ(FileSize(temp / ("mc" + std::to_string(port) + ".ps2")), 8650752);
    int type = -1, free = -1, format = -1;
    ASSERT_EQ(mcGetInfo(port, 0, &type, &free, &format), 0);
    EXPECT_EQ(Sync(), sceMcResChangedCard) << "a newly inserted card";
    EXPECT_EQ(type, sceMcTypePS2);
    EXPECT_EQ(format, 1);
    // One cluster goes to the root folder on both cards. Slot 0 gives up two more for BOOT, so
    // 8132 clusters remain there against 8134 in slot 1.
    EXPECT_EQ(free, port == 0 ? 8135 - 1 - 2 : 8135 - 1);
    // The first request used up the slot's changed flag, so the same card now gives plain success.
    mcGetInfo(port, 0, &type, &free, &format);
    EXPECT_EQ(Sync(), sceMcResSucceed);
    EXPECT_EQ(Dir(port, "/*"), port == 0 ? (std::vector<std::string>{".", "..", "BOOT"})
                                          : (std::vector<std::string>{".", ".."}));
  }
  EXPECT_EQ(mcSync(MC_WAIT, nullptr, nullptr), -1) << "nothing pending";
}

TEST_F(McServiceTest, MissingOrUnusableImageIsAnEmptySlot) {
  // Two ways to an empty slot: mc0.ps2 does not exist, and these 1000 bytes cannot be mounted as a
  // card, so Insert drops the image again.
  temp.Write("mc1.ps2", std::string(1000, 'x'));
  PowerOn(false);
  for (int port = 0; port < 2; ++port) {
    int type = -1, free = -1, format = -1;
    ASSERT_EQ(mcGetInfo(port, 0, &type, &free, &format), 0);
    EXPECT_EQ(Sync(), sceMcResNoCard);
    EXPECT_EQ(type, sceMcTypeNoCard);
  }
  EXPECT_EQ(FileSize(temp / "mc0.ps2"), -1) << "no image made outside a fresh folder";
  EXPECT_LT(fioOpen("mc0:/x", FIO_O_RDONLY), 0);
}

TEST_F(McServiceTest, UnformattedCardIsReportedSo) {
  // A blank image of exactly 8 MiB, without spare areas, has a size that mounts although it holds
  // no file system. The card therefore counts as present and can be formatted in its slot.
  temp.Write("mc0.ps2", std::string(8388608, '\0'));
  PowerOn(false);
  int type, free, format;
  mcGetInfo(0, 0, &type, &free, &format);
  EXPECT_EQ(Sync(), sceMcResNoFormat);
  EXPECT_EQ(type, sceMcTypePS2);
  EXPECT_EQ(format, 0);
  mcFormat(0, 0);
  EXPECT_EQ(Sync(), 0);
  mcGetInfo(0, 0, &type, &free, &format);
  EXPECT_EQ(format, 1);
}

TEST_F(McServiceTest, LibraryCallsWorkOnTheCards) {
  PowerOn(true);
  mcMkDir(0, 0, "/SAVES");
  EXPECT_EQ(Sync(), 0);
  mcMkDir(0, 0, "/SAVES");
  EXPECT_EQ(Sync(), sceMcResNoEntry) << "the existing folder's result";
  EXPECT_EQ(WriteCardFile(0, "/SAVES/a.bin", "hello"), 5);
  EXPECT_EQ(WriteCardFile(0, "/SAVES/b.txt", "b"), 1);
  EXPECT_EQ(Dir(0, "/SAVES/*"), (std::vector<std::string>{".", "..", "a.bin", "b.txt"}));
  EXPECT_EQ(Dir(0, "/SAVES/*.txt"), (std::vector<std::string>{"b.txt"}));
  // Without a wildcard the path names the folder's own entry, not what it contains.
  EXPECT_EQ(Dir(0, "/SAVES"), (std::vector<std::string>{"SAVES"}));
  EXPECT_EQ(Dir(0, "/NOPE/*"), (std::vector<std::string>{"<-4>"}));

  std::vector<sceMcTblGetDir> table(4);
  mcGetDir(0, 0, "/SAVES/a.bin", 0, 4, table.data());
  ASSERT_EQ(Sync(), 1);
  EXPECT_EQ(table[0].AttrFile, 0x8417);
  EXPECT_EQ(table[0].FileSizeByte, 5u);

  // Continuing a listing: the rest of the same folder, and after a single-entry request
  // nothing, not the rest of a listing made before it.
  mcGetDir(0, 0, "/SAVES/*", 0, 1, table.data());
  ASSERT_EQ(Sync(), 1);
  mcGetDir(0, 0, "/SAVES/*", 1, 1, table.data());
  ASSERT_EQ(Sync(), 1);
  EXPECT_STREQ(reinterpret_cast<const char*>(table[0].EntryName), "..");
  mcGetDir(0, 0, "/SAVES/a.bin", 0, 4, table.data());
  ASSERT_EQ(Sync(), 1);
  mcGetDir(0, 0, "/SAVES/a.bin", 1, 4, table.data());
  EXPECT_EQ(Sync(), 0);

  mcOpen(0, 0, "/SAVES/a.bin", FIO_O_RDONLY);
  const int fd = Sync();
  ASSERT_GE(fd, 0);
  // From offset 1 only four of the five bytes in "hello" remain, so the request for eight comes
  // back short. The zeroed buffer supplies the end of the string.
  mcSeek(fd, 1, FIO_SEEK_SET);
  EXPECT_EQ(Sync(), 1);
  char buffer[8] = {};
  mcRead(fd, buffer, sizeof buffer);
  EXPECT_EQ(Sync(), 4);
  EXPECT_STREQ(buffer, "ello");
  mcClose(fd);
  EXPECT_EQ(Sync(), 0);

  // A whole-record request restores times and attribute word, but not the name.
  sceMcTblGetDir record = table[0];
  // Every field has a different value, so a date stored in the wrong order or in the wrong record
  // would show in the checks below.
  record._Modify = {0, 1, 2, 3, 4, 5, 2004};
  record._Create = {0, 6, 7, 8, 9, 10, 2003};
  record.AttrFile = 0x8497;
  std::memcpy(record.EntryName, "other", 6);
  mcSetFileInfo(0, 0, "/SAVES/a.bin", &record, MC_SFI_ALL);
  EXPECT_EQ(Sync(), 0);
  // Finding the entry under its old path is what proves that "other" in the record was ignored.
  mcGetDir(0, 0, "/SAVES/a.bin", 0, 4, table.data());
  ASSERT_EQ(Sync(), 1);
  EXPECT_EQ(table[0].AttrFile, 0x8497);
  EXPECT_EQ(table[0]._Modify.Year, 2004);
  EXPECT_EQ(table[0]._Create.Year, 2003);
  EXPECT_EQ(table[0]._Create.Sec, 6);
  // The name request renames; a taken name is refused.
  std::memcpy(record.EntryName, "b.txt", 6);
  mcSetFileInfo(0, 0, "/SAVES/a.bin", &record, MC_SFI_NAME);
  EXPECT_EQ(Sync(), sceMcResNoEntry);
  std::memcpy(record.EntryName, "c.bin", 6);
  mcSetFileInfo(0, 0, "/SAVES/a.bin", &record, MC_SFI_NAME);
  EXPECT_EQ(Sync(), 0);
  EXPECT_EQ(Dir(0, "/SAVES/*.bin"), (std::vector<std::string>{"c.bin"}));

  mcDelete(0, 0, "/SAVES");
  EXPECT_EQ(Sync(), sceMcResNotEmpty);
  // The files must go before their folder, since a folder with entries is refused.
  for (const char* name : {"/SAVES/c.bin", "/SAVES/b.txt", "/SAVES"}) {
    mcDelete(0, 0, name);
    EXPECT_EQ(Sync(), 0) << name;
  }
  mcDelete(0, 0, "/SAVES");
  EXPECT_EQ(Sync(), sceMcResNoEntry);
  EXPECT_EQ(Dir(0, "/*"), (std::vector<std::string>{".", "..", "BOOT"}));
}

TEST_F(McServiceTest, FilePathsReachTheCardsThroughTheFileServices) {
  PowerOn(true);
  ASSERT_EQ(fioMkdir("mc1:/BOOT"), 0);
  const int fd = fioOpen("mc1:/BOOT/BOOT.ELF", FIO_O_WRONLY | FIO_O_CREAT);
  ASSERT_GE(fd, 0);
  // The literal is split because a hexadecimal escape takes in every hex digit that follows, and
  // the E of ELF is one.
  EXPECT_EQ(fioWrite(fd, "\x7F" "ELF", 4), 4);
  fioClose(fd);
  // The older status layout carries the card's own mode words.
  io_stat_t stat;
  ASSERT_EQ(fioGetstat("mc1:/BOOT/BOOT.ELF", &stat), 0);
  EXPECT_EQ(stat.mode, 0x8417u);
  EXPECT_EQ(stat.size, 4u);
  const int dir = fioDopen("mc1:/BOOT");
  ASSERT_GE(dir, 0);
  io_dirent_t entry;
  std::vector<std::pair<std::string, unsigned>> seen;
  while (fioDread(dir, &entry) > 0) seen.emplace_back(entry.name, entry.stat.mode);
  fioDclose(dir);
  EXPECT_EQ(seen, (std::vector<std::pair<std::string, unsigned>>{
                      {".", 0x8427}, {"..", 0x8427}, {"BOOT.ELF", 0x8417}}));
  EXPECT_LT(fioRmdir("mc1:/BOOT"), 0) << "not empty";
  EXPECT_EQ(fioRemove("mc1:/BOOT/BOOT.ELF"), 0);
  EXPECT_EQ(fioRmdir("mc1:/BOOT"), 0);
  EXPECT_LT(fioOpen("mc1:/BOOT/BOOT.ELF", FIO_O_RDONLY), 0);
}

TEST_F(McServiceTest, DescriptorsOpenedBeforeAFormatAreRefused) {
  PowerOn(true);
  // 1500 bytes need two clusters of 1024 bytes, so the later file of equal size covers the same
  // ground.
  ASSERT_EQ(WriteCardFile(0, "/old", std::string(1500, 'o')), 1500);
  mcOpen(0, 0, "/old", FIO_O_RDWR);
  const int libraryFd = Sync();
  ASSERT_GE(libraryFd, 0);
  const int fioFd = fioOpen("mc0:/old", FIO_O_RDWR);
  ASSERT_GE(fioFd, 0);
  mcFormat(0, 0);
  ASSERT_EQ(Sync(), 0);
  // The new file system's first file takes the clusters the old file had.
  ASSERT_EQ(WriteCardFile(0, "/new", std::string(1500, 'n')), 1500);
  // Formatting raised the slot's generation, so both descriptors belong to a file system that is
  // gone. If either write were let through, it would land in the clusters that /new now owns.
  mcWrite(libraryFd, "xxxx", 4);
  EXPECT_EQ(Sync(), sceMcResDeniedPermit);
  EXPECT_LT(fioWrite(fioFd, "yyyy", 4), 0);
  mcClose(libraryFd);
  Sync();
  fioClose(fioFd);
  mcOpen(0, 0, "/new", FIO_O_RDONLY);
  const int fd = Sync();
  ASSERT_GE(fd, 0);
  std::string back(1500, '\0');
  // Reading the whole file back shows that no x or y reached it, which the refusal codes alone
  // would not prove.
  mcRead(fd, back.data(), 1500);
  EXPECT_EQ(Sync(), 1500);
  EXPECT_EQ(back, std::string(1500, 'n'));
  mcClose(fd);
  Sync();
}

TEST_F(McServiceTest, ServicesNeedTheirModules) {
  PowerOn(true);
  // The reset drops the resident modules while the cards stay in their slots, so the failures
  // below come from absent modules, not absent cards.
  IopReset();
  EXPECT_EQ(mcInit(MC_TYPE_MC), -1);
  int type;
  EXPECT_EQ(mcGetInfo(0, 0, &type, nullptr, nullptr), -1);
  EXPECT_EQ(fioOpen("mc0:/x", FIO_O_RDONLY), -IO_ENODEV);
  // Starting these two without mcserv separates the routes: mcman alone brings back the mc device
  // for file paths, while the card library still refuses.
  for (const char* name : {"sio2man", "mcman"}) {
    const std::vector<unsigned char> image = MakeIopModuleImage(name);
    int result;
    ASSERT_GT(IopStartModuleImage(image.data(), static_cast<unsigned>(image.size()), 0, nullptr,
                                  &result), 0);
  }
  const int dir = fioDopen("mc0:/");
  EXPECT_GE(dir, 0) << "the device is back with mcman";
  fioDclose(dir);
  EXPECT_EQ(mcInit(MC_TYPE_MC), -1) << "the library waits for mcserv";
}

TEST_F(McServiceTest, CardsKeepTheirFilesAndOpenAsCardImages) {
  PowerOn(true);
  EXPECT_EQ(WriteCardFile(0, "/keep.dat", "kept"), 4);
  ConsolePowerOff();
  PowerOn(false);
  std::vector<sceMcTblGetDir> table(8);
  mcGetDir(0, 0, "/keep.dat", 0, 8, table.data());
  EXPECT_EQ(Sync(), 1);
  // The same image served by the card-image device: one format, one implementation.
  McServicePowerOff();
  // The slot had to be emptied first, because an inserted card keeps its image locked and its
  // latest writes are flushed on ejection. This device then exposes the console folder to the IOP,
  // so the card-image device can open mc0.ps2 by path.
  HostFolderDevice folder;
  folder.name = "cfold";
  folder.unitFolders = {temp.path};
  ASSERT_EQ(AddHostFolderDevice(folder), 0);
  const std::vector<unsigned char> image = MakeIopModuleImage("cardimg");
  int result;
  ASSERT_GT(IopStartModuleImage(image.data(), static_cast<unsigned>(image.size()), 0, nullptr,
                                &result), 0);
  ASSERT_EQ(fileXioMount("vmc1:", "cfold:mc0.ps2", 0), 0);
  const int fd = fileXioOpen("vmc1:/keep.dat", FIO_O_RDONLY);
  ASSERT_GT(fd, 0);
  char buffer[8] = {};
  EXPECT_EQ(fileXioRead(fd, buffer, sizeof buffer), 4);
  EXPECT_STREQ(buffer, "kept");
  fileXioClose(fd);
  EXPECT_EQ(fileXioUmount("vmc1:"), 0);
}

}  // namespace

namespace {

TEST_F(McServiceTest, CardImageStoredOnAMemoryCardMountsThroughIt) {
  PowerOn(true);
  const int fd = fioOpen("mc0:/small.ps2", FIO_O_WRONLY | FIO_O_CREAT);
  ASSERT_GE(fd, 0);
  // A blank 512 KiB file fixes the size of the inner card before mounting; formatting and writing
  // then change its bytes in place.
  const std::string zeros(512 * 1024, '\0');
  ASSERT_EQ(fioWrite(fd, zeros.data(), static_cast<int>(zeros.size())), 512 * 1024);
  fioClose(fd);
  const std::vector<unsigned char> image = MakeIopModuleImage("cardimg");
  int result;
  ASSERT_GT(IopStartModuleImage(image.data(), static_cast<unsigned>(image.size()), 0, nullptr,
                                &result), 0);
  ASSERT_EQ(fileXioMount("vmc0:", "mc0:/small.ps2", 0), 0);
  ASSERT_EQ(fileXioFormat("vmc0:", nullptr, nullptr, 0), 0);
  // Unmounting and mounting again makes the next steps read the new format back from the outer
  // card instead of relying on state kept by the first mount.
  ASSERT_EQ(fileXioUmount("vmc0:"), 0);
  ASSERT_EQ(fileXioMount("vmc0:", "mc0:/small.ps2", 0), 0);
  const int inner = fileXioOpen("vmc0:/inner.txt", FIO_O_WRONLY | FIO_O_CREAT);
  ASSERT_GT(inner, 0);
  EXPECT_EQ(fileXioWrite(inner, "nested", 6), 6);
  fileXioClose(inner);
  EXPECT_EQ(fileXioDevctl("vmc0:", kVmcDevctlCheck, nullptr, 0, nullptr, 0), 0);
  EXPECT_EQ(fileXioUmount("vmc0:"), 0);
  // The outer card is sound too.
  io_stat_t stat;
  ASSERT_EQ(fioGetstat("mc0:/small.ps2", &stat), 0);
  EXPECT_EQ(stat.size, 512u * 1024);
}

}  // namespace
