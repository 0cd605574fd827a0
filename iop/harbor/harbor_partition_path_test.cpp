// Commands that name a file or folder inside a hard-disk partition by its full path
// (/hdd/0/PART/...), without changing into the partition first, as busybox's ftpget and
// ftpput do: the partition is mounted on the way, the working folder stays, and the one
// partition slot is not switched under a client that works in it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "iop/platform/iomanx.h"
#include "tests/support/ftp_disk.h"
#include "tests/support/ftp_fixture.h"

namespace {

constexpr char kBusy[] =
    "550 Another client works in a partition: try again when it leaves /pfs/0/.";
constexpr char kOwnFolder[] =
    "550 Your working folder is in another partition: leave /pfs/0/ first.";

// Writes a file through the I/O manager.
void PutFile(const char* path, const std::string& bytes) {
  const int fd = iomanX_open(path, FIO_O_WRONLY | FIO_O_CREAT | FIO_O_TRUNC, 0666);
  ASSERT_GE(fd, 0) << path;
  ASSERT_EQ(iomanX_write(fd, bytes.data(), static_cast<int>(bytes.size())),
            static_cast<int>(bytes.size()));
  ASSERT_GE(iomanX_close(fd), 0);
}

// A disk with partition GAMES holding GAME.BIN ("game bytes") and SUB/OLD.TXT, and the
// standard partition __common holding its own GAME.BIN ("common bytes"). Nothing is
// mounted when a test begins.
struct HarborPartitionPathTest : FtpFixture {
  void SetUp() override {
    FtpFixture::SetUp();
    FormatFtpDisk({"GAMES,128M"}, {"GAMES"});
    if (HasFatalFailure()) return;
    ASSERT_EQ(iomanX_mount("pfs0:", "hdd0:GAMES", 0, nullptr, 0), 0);
    PutFile("pfs0:/GAME.BIN", "game bytes");
    ASSERT_EQ(iomanX_mkdir("pfs0:/SUB", 0777), 0);
    PutFile("pfs0:/SUB/OLD.TXT", "old");
    ASSERT_EQ(iomanX_umount("pfs0:"), 0);
    ASSERT_EQ(iomanX_mount("pfs0:", "hdd0:__common", 0, nullptr, 0), 0);
    PutFile("pfs0:/GAME.BIN", "common bytes");
    ASSERT_EQ(iomanX_umount("pfs0:"), 0);
  }
};

struct Exchange {
  const char* command;
  const char* reply;
};

void Exchanges(ControlConnection& control, const std::vector<Exchange>& exchanges) {
  for (const Exchange& e : exchanges) EXPECT_EQ(control.Command(e.command), e.reply) << e.command;
}

// Without a data connection a data command that found its file or folder answers that
// it cannot build one; one that did not, that there is no such file or folder.
TEST_F(HarborPartitionPathTest, EveryPathCommandReachesAPartitionByItsFullPath) {
  ControlConnection control;
  Connect(control);
  ASSERT_EQ(control.Command("CWD /mc/0/"), "250 Command successful.");
  Exchanges(control, {
                         {"SIZE /hdd/0/GAMES/GAME.BIN", "213 10"},
                         {"PWD", "257 \"/mc/0/\""},
                         {"MKD /hdd/0/GAMES/NEW", "250 Command successful."},
                         {"RMD /hdd/0/GAMES/NEW", "250 Command successful."},
                         {"MKD /hdd/0/GAMES/KEPT", "250 Command successful."},
                         {"DELE /hdd/0/GAMES/SUB/OLD.TXT", "250 Command successful."},
                         {"RNFR /hdd/0/GAMES/GAME.BIN", "350 Command successful."},
                         {"RNTO /hdd/0/GAMES/MOVED.BIN", "250 Command successful."},
                         {"SIZE /hdd/0/GAMES/MOVED.BIN", "213 10"},
                         {"RETR /hdd/0/GAMES/MOVED.BIN", "500 Unable to build data connection"},
                         {"STOR /hdd/0/GAMES/SUB/NEW.BIN", "500 Unable to build data connection"},
                         {"APPE /hdd/0/GAMES/SUB/ADD.BIN", "500 Unable to build data connection"},
                         {"LIST /hdd/0/GAMES/SUB/", "500 Unable to build data connection"},
                         {"NLST /hdd/0/GAMES", "500 Unable to build data connection"},
                         {"RETR /hdd/0/GAMES/NONE.BIN", "500 File not found."},
                         {"LIST /hdd/0/GAMES/NONE/", "500 Unable to open directory."},
                         // A partition the disk does not list fails as a missing file.
                         {"SIZE /hdd/0/NOPART/GAME.BIN", "550 Could not get filesize."},
                         {"RETR /hdd/0/NOPART/GAME.BIN", "500 File not found."},
                         {"STOR /hdd/0/NOPART/GAME.BIN", "500 Could not create file."},
                         {"LIST /hdd/0/NOPART/", "500 Unable to open directory."},
                         {"MKD /hdd/0/NOPART/D", "550 Command failed."},
                         {"DELE /hdd/0/NOPART/GAME.BIN", "550 Command failed."},
                         {"RNFR /hdd/0/NOPART/GAME.BIN", "550 Command failed."},
                         {"PWD", "257 \"/mc/0/\""},
                         // Relative to the partition list.
                         {"CWD /hdd/0/", "250 Command successful."},
                         {"SIZE GAMES/MOVED.BIN", "213 10"},
                         {"SIZE __common/GAME.BIN", "213 12"},
                         {"PWD", "257 \"/hdd/0/\""},
                     });
  // What the commands did, as the console's programs see it.
  ASSERT_EQ(iomanX_umount("pfs0:"), 0);
  ASSERT_EQ(iomanX_mount("pfs0:", "hdd0:GAMES", 0, nullptr, 0), 0);
  EXPECT_EQ(DeviceFile("pfs0:/MOVED.BIN"), "game bytes");
  EXPECT_EQ(DeviceFile("pfs0:/GAME.BIN"), "<-2>");
  EXPECT_EQ(DeviceFile("pfs0:/SUB/OLD.TXT"), "<-2>");
  EXPECT_EQ(DeviceFile("pfs0:/SUB/NEW.BIN"), "");
  const int folder = iomanX_dopen("pfs0:/KEPT");
  EXPECT_GE(folder, 0);
  if (folder >= 0) iomanX_dclose(folder);
}

// While one client works in a partition, another client's full paths into a different
// partition are refused, and it stays where it was; into the same one they work.
TEST_F(HarborPartitionPathTest, APartitionInUseIsNotSwitchedByAFullPath) {
  ControlConnection working, other;
  Connect(working);
  Connect(other);
  ASSERT_EQ(working.Command("CWD /hdd/0/__common"), "250 Command successful.");
  Exchanges(other, {
                       {"SIZE /hdd/0/GAMES/GAME.BIN", kBusy},
                       {"RETR /hdd/0/GAMES/GAME.BIN", kBusy},
                       {"STOR /hdd/0/GAMES/NEW.BIN", kBusy},
                       {"APPE /hdd/0/GAMES/NEW.BIN", kBusy},
                       {"LIST /hdd/0/GAMES/", kBusy},
                       {"NLST /hdd/0/GAMES/", kBusy},
                       {"MKD /hdd/0/GAMES/D", kBusy},
                       {"RMD /hdd/0/GAMES/SUB", kBusy},
                       {"DELE /hdd/0/GAMES/GAME.BIN", kBusy},
                       {"RNFR /hdd/0/GAMES/GAME.BIN", kBusy},
                       {"RNTO /hdd/0/GAMES/OTHER.BIN", kBusy},
                       {"PWD", "257 \"/\""},
                       {"SIZE /hdd/0/__common/GAME.BIN", "213 12"},
                       {"LIST /hdd/0/", "500 Unable to build data connection"},
                   });
  // The working client's partition is still the one in the slot.
  EXPECT_EQ(working.Command("SIZE GAME.BIN"), "213 12");
  EXPECT_EQ(working.Command("PWD"), "257 \"/pfs/0/\"");
  // Once it leaves, the slot switches.
  ASSERT_EQ(working.Command("CWD /"), "250 Command successful.");
  EXPECT_EQ(other.Command("SIZE /hdd/0/GAMES/GAME.BIN"), "213 10");
}

// A client's own working folder in /pfs/0/ keeps its partition in the slot too: a full
// path into another partition would move that folder under it.
TEST_F(HarborPartitionPathTest, TheClientsOwnFolderKeepsItsPartition) {
  ControlConnection control;
  Connect(control);
  Exchanges(control, {
                         {"CWD /hdd/0/GAMES/SUB", "250 Command successful."},
                         {"SIZE /hdd/0/__common/GAME.BIN", kOwnFolder},
                         {"STOR /hdd/0/__common/NEW.BIN", kOwnFolder},
                         {"SIZE /hdd/0/GAMES/GAME.BIN", "213 10"},
                         {"SIZE OLD.TXT", "213 3"},
                         {"PWD", "257 \"/pfs/0/SUB/\""},
                     });
}

// RNFR remembers a device path; the same path in another partition names another file.
TEST_F(HarborPartitionPathTest, RenamesStayInTheSourcesPartition) {
  ControlConnection control;
  Connect(control);
  Exchanges(control, {
                         {"RNFR /hdd/0/GAMES/GAME.BIN", "350 Command successful."},
                         {"RNTO /hdd/0/__common/OTHER.BIN", "550 Command failed."},
                         {"SIZE /hdd/0/__common/GAME.BIN", "213 12"},
                         {"SIZE /hdd/0/__common/OTHER.BIN", "550 Could not get filesize."},
                         {"RNFR /hdd/0/GAMES/GAME.BIN", "350 Command successful."},
                         {"RNTO /pfs/0/OTHER.BIN", "250 Command successful."},
                         {"SIZE /hdd/0/GAMES/OTHER.BIN", "213 10"},
                     });
}

// Real clients: busybox's ftpget and ftpput name the full path, Python's ftplib too.
TEST_F(HarborPartitionPathTest, ClientsTransferByFullPath) {
  std::string out;
  temp.Write("up.bin", "uploaded bytes");
  ASSERT_EQ(Python("f.cwd('/mc/0/')\n"
                   "f.storbinary('STOR /hdd/0/GAMES/SUB/UP.BIN', open('" + (temp / "up.bin") +
                       "', 'rb'))\n"
                   "f.retrbinary('RETR /hdd/0/GAMES/GAME.BIN', lambda b: print(b.decode()))\n"
                   "print(sorted(f.nlst('/hdd/0/GAMES/SUB/')))\n"
                   "print(f.pwd())\n",
                   &out),
            0)
      << out;
  EXPECT_EQ(out, "game bytes\n['.', '..', 'OLD.TXT', 'UP.BIN']\n/mc/0/\n");
  if (!HaveProgram("busybox")) GTEST_SKIP() << "skipped: busybox is not installed";
  const std::string server = "-P " + std::to_string(port) + " 127.0.0.1 ";
  ASSERT_EQ(RunShell("busybox ftpput " + server + "/hdd/0/GAMES/BUSY.BIN " + (temp / "up.bin") +
                         " 2>&1",
                     &out),
            0)
      << out;
  ASSERT_EQ(RunShell("busybox ftpget " + server + (temp / "back.bin") + " /hdd/0/GAMES/BUSY.BIN 2>&1",
                     &out),
            0)
      << out;
  EXPECT_EQ(temp.Read("back.bin"), "uploaded bytes");
  EXPECT_EQ(DeviceFile("pfs0:/BUSY.BIN"), "uploaded bytes");
}

}  // namespace
