// Byte-exact transfers with real clients on every kind of device: a memory card, a card
// image, a hard-disk partition and a host folder; listings of the tree.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <utime.h>

#include <random>
#include <string>

#include "main/platform/filexio.h"
#include "tests/support/ftp_disk.h"
#include "tests/support/ftp_fixture.h"

namespace {

// Each test gets a fresh disk, partition and card image from SetUp, sends commands through curl,
// lftp or Python's ftplib, and then compares what the server did with what the device itself
// holds. Upload and Download go through the server, while DeviceFile goes round it, so an error
// made the same way in both directions still shows. Contents come from Payload and are compared
// with EXPECT_SAME_BYTES. SetUp's order matters: the disk is formatted before its partitions are
// made, and the card image is written before it is mounted.
constexpr int kCardImageBytes = 8650752;

// The same size and seed give the same bytes on every run, so a failure can be repeated. The size
// must be at least 10, since replace throws when its position lies past the end; from 14 up the
// length stays as asked.
std::string Payload(size_t size, unsigned seed) {
  std::mt19937 random(seed);
  std::string bytes(size, '\0');
  for (char& c : bytes) c = static_cast<char>(random());
  // Line ends of both kinds, so that any text conversion would show.
  bytes.replace(10, 4, "\r\n\n\r");
  return bytes;
}

struct HarborTransferTest : FtpFixture {
  void SetUp() override {
    FtpFixture::SetUp();
    // A formatted disk with one partition of the file-system type and one hidden one.
    FormatFtpDisk({"GAMES,128M", "PP.HIDDEN.PCB,128M"}, {"GAMES"});
    if (HasFatalFailure()) return;
    // A card image on the USB folder, formatted on vmc0.
    Write("mass/card.ps2", std::string(kCardImageBytes, '\0'));
    LoadCardImageModule();
    ASSERT_EQ(fileXioMount("vmc0:", "mass:card.ps2", 0), 0);
    ASSERT_EQ(fileXioFormat("vmc0:", nullptr, nullptr, 0), 0);
    ASSERT_EQ(fileXioUmount("vmc0:"), 0);
    ASSERT_EQ(fileXioMount("vmc0:", "mass:card.ps2", 0), 0);
  }
  void TearDown() override {
    fileXioUmount("vmc0:");
    FtpFixture::TearDown();
  }

  // RETR with Python's ftplib (from a restart offset when given); the bytes received.
  std::string Download(const std::string& path, long long restart = 0) {
    std::string out;
    const std::string file = temp / "down.bin";
    // "/hdd/0/GAMES/DATA.BIN" becomes a CWD to "/hdd/0/GAMES/" and a RETR of plain "DATA.BIN". The
    // name must be relative because that CWD ends in /pfs/0/, where the partition was mounted. The
    // path needs a slash in it.
    const size_t slash = path.rfind('/');
    // Into the folder first, as clients do: a partition is mounted on the way in.
    EXPECT_EQ(Python("f.cwd('" + path.substr(0, slash + 1) + "')\n"
                     "with open('" + file + "', 'wb') as o:\n"
                     "    f.retrbinary('RETR " + path.substr(slash + 1) + "', o.write, rest=" +
                         (restart > 0 ? std::to_string(restart) : std::string("None")) + ")\n",
                     &out),
              0)
        << path << ": " << out;
    return temp.Read("down.bin");
  }
  // The options go to curl as they are: none gives a STOR, "--append" an APPE. A failure is
  // recorded but does not stop the test, so the comparisons after it still run.
  void Upload(const std::string& url, const std::string& bytes, const std::string& options = "") {
    temp.Write("up.bin", bytes);
    std::string out;
    EXPECT_EQ(Curl(options + " -T " + (temp / "up.bin") + " " + Url(url), &out), 0)
        << url << ": " << out;
  }
};

// Compares file contents without printing them.
#define EXPECT_SAME_BYTES(actual, expected)                                                    \
  do {                                                                                        \
    const std::string a = (actual), e = (expected);                                           \
    EXPECT_TRUE(a == e) << #actual << ": " << a.size() << " bytes"                            \
                        << (a.size() < 64 ? " \"" + a + "\"" : "") << ", expected " << e.size(); \
  } while (0)

TEST_F(HarborTransferTest, StoreRetrieveAppendAndRestartOnEveryDeviceKind) {
  const struct {
    const char* ftpFolder;
    const char* deviceFolder;
  } devices[] = {
      {"/mc/0/", "mc0:/"},
      {"/vmc/0/", "vmc0:/"},
      {"/hdd/0/GAMES/", "pfs0:/"},  // the partition is mounted on the way in
      {"/mass/0/", "mass:/"},
  };
  // The seed goes up with each payload, so the four devices get eight different contents and data
  // left from one cannot pass for another's.
  unsigned seed = 1;
  for (const auto& device : devices) {
    SCOPED_TRACE(device.ftpFolder);
    const std::string url = std::string(device.ftpFolder) + "DATA.BIN";
    // 150001 bytes are 18 full chunks of DeviceFile's 8192 bytes and 2545 more, so a short last
    // read is covered too.
    const std::string first = Payload(150001, seed++);
    const std::string second = Payload(20000, seed++);
    Upload(url, first);
    EXPECT_SAME_BYTES(DeviceFile(std::string(device.deviceFolder) + "DATA.BIN"), first);
    EXPECT_SAME_BYTES(Download(url), first);
    Upload(url, second, "--append");
    EXPECT_SAME_BYTES(DeviceFile(std::string(device.deviceFolder) + "DATA.BIN"), first + second);
    // After the append the file has 170001 bytes; a restart at 100 must bring exactly the last
    // 169901, across the seam between both payloads.
    EXPECT_SAME_BYTES(Download(url, 100), (first + second).substr(100));
    // A second STOR replaces the file whole.
    Upload(url, second);
    // The new content is 150001 bytes shorter than the old, so a STOR that did not truncate would
    // leave a tail and fail here.
    EXPECT_SAME_BYTES(DeviceFile(std::string(device.deviceFolder) + "DATA.BIN"), second);
    EXPECT_SAME_BYTES(Download(url), second);
  }
}

// A card image reports a memory card's own mode words (0x8427 a folder, 0x8497 a file):
// listings, SIZE and downloads read them as such.
TEST_F(HarborTransferTest, CardImageEntriesAreFoldersAndFiles) {
  ASSERT_EQ(iomanX_mkdir("vmc0:/SAVE", 0777), 0);
  const int fd = iomanX_open("vmc0:/SAVE/DATA", FIO_O_WRONLY | FIO_O_CREAT, 0666);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(iomanX_write(fd, std::string(3000, 'c').data(), 3000), 3000);
  iomanX_close(fd);
  std::string out;
  // Each lambda prints only the first character of the matching line, the type letter: "d" for
  // SAVE and "-" for DATA.
  ASSERT_EQ(Python("f.retrlines('LIST /vmc/0/', lambda l: 'SAVE' in l and print(l[0]))\n"
                   "f.retrlines('LIST /vmc/0/SAVE/', lambda l: 'DATA' in l and print(l[0]))\n"
                   "print(f.size('/vmc/0/SAVE/DATA'))\n",
                   &out),
            0)
      << out;
  EXPECT_EQ(out, "d\n-\n3000\n");
  EXPECT_SAME_BYTES(Download("/vmc/0/SAVE/DATA"), std::string(3000, 'c'));
}

TEST_F(HarborTransferTest, ListingsOfTheTree) {
  Write("mass/FILE.TXT", std::string(1234, 'x'));
  const std::string file = Folder("mass") + "/FILE.TXT";
  chmod(file.c_str(), 0644);
  utimbuf times{1583557200, 1583557200};  // 7 March 2020, 05:00 UTC (14:00 on the console)
  utime(file.c_str(), &times);
  mkdir((Folder("mass") + "/SUB").c_str(), 0755);
  // The network host counts years from 1900: the listing shows the real year.
  LoadHostDriver();
  Write("host/HOST.TXT", "host");
  const std::string hostFile = Folder("host") + "/HOST.TXT";
  chmod(hostFile.c_str(), 0644);
  utime(hostFile.c_str(), &times);
  std::string out;
  ASSERT_EQ(Python("f.retrlines('LIST /', lambda l: print(l[:42] + '|' + l.split()[-1]))\n"
                   "print(f.nlst('/hdd/'))\n"
                   "print(f.nlst('/hdd/0/'))\n"
                   "print(f.nlst('/mc/'))\n"
                   "print(sorted(f.nlst('/mass/0/')))\n"
                   "f.retrlines('LIST /mass/0/', lambda l: 'FILE' in l and print(l))\n"
                   "f.retrlines('LIST /host/0/', lambda l: 'HOST' in l and print(l[30:]))\n"
                   "f.cwd('/hdd/0/GAMES')\n"
                   "f.mkd('SUB')\n"
                   "f.cwd('/hdd/0/GAMES/SUB')\n"
                   "print(f.pwd())\n"
                   "f.cwd('..')\n"
                   "print(f.pwd())\n"
                   "for missing in ['/hdd/0/MISSING', '/hdd/0/GAMES/MISSING']:\n"
                   "    try:\n"
                   "        f.cwd(missing)\n"
                   "    except ftplib.error_perm as e:\n"
                   "        print(e)\n"
                   "    print(f.pwd())\n",
                   &out),
            0)
      << out;
  const std::string device = "d---------   1 ps2      ps2             0 |";
  EXPECT_EQ(out, device + "mc\n" + device + "hdd\n" + device + "pfs\n" + device + "mass\n" +
                     "['0']\n"
                     "['__net', '__system', '__sysconf', '__common', 'GAMES']\n"
                     "['0', '1']\n"
                     "['.', '..', 'FILE.TXT', 'SUB', 'card.ps2']\n"
                     "-rw-r--r--   1 ps2      ps2          1234 Mar  7  2020 FILE.TXT\n"
                     "          4 Mar  7  2020 HOST.TXT\n"
                     "/pfs/0/SUB/\n"
                     "/pfs/0/\n"
                     // A missing partition changes nothing; a missing folder inside one
                     // leaves the client at the root of the partition it mounted.
                     "550 Command failed.\n/pfs/0/\n"
                     "550 Command failed.\n/pfs/0/\n");
}

}  // namespace

namespace {

TEST_F(HarborTransferTest, LftpMirrorsAFolderBothWays) {
  if (!HaveProgram("lftp")) GTEST_SKIP() << "skipped: lftp is not installed";
  temp.Write("out/A.BIN", Payload(70000, 7));
  temp.Write("out/SUB/B.TXT", "line one\r\nline two\n");
  temp.Write("out/EMPTY.DAT", "");
  std::string out;
  // The lftp commands are passed to the shell inside single quotes, so neither they nor the
  // temporary path may contain one.
  const std::string open = "set net:timeout 10; set net:max-retries 2; open -u anonymous,x -p " +
                           std::to_string(port) + " 127.0.0.1; ";
  ASSERT_EQ(RunShell("lftp -c '" + open + "mirror -R " + (temp / "out") + " /mass/0/UP' 2>&1", &out), 0)
      << out;
  ASSERT_EQ(RunShell("lftp -c '" + open + "mirror /mass/0/UP " + (temp / "back") + "' 2>&1", &out), 0)
      << out;
  for (const char* name : {"A.BIN", "SUB/B.TXT", "EMPTY.DAT"}) {
    EXPECT_SAME_BYTES(temp.Read(std::string("back/") + name), temp.Read(std::string("out/") + name));
    // The copy in the console's folder is checked as well as the one that came back, so a change
    // undone on the return trip is still caught.
    EXPECT_SAME_BYTES(temp.Read(std::string("console/mass/UP/") + name), temp.Read(std::string("out/") + name));
  }
}

}  // namespace

namespace {

TEST_F(HarborTransferTest, PartitionRenamesMountsAndSizes) {
  std::string out;
  ASSERT_EQ(Python("def say(command):\n"
                   "    try:\n"
                   "        print(f.sendcmd(command))\n"
                   "    except ftplib.Error as e:\n"
                   "        print(e)\n"
                   "f.cwd('/hdd/0/GAMES')\n"
                   "f.storbinary('STOR A.BIN', io.BytesIO(b'partition bytes'))\n"
                   "for c in ['RNFR A.BIN', 'RNTO B.BIN', 'SIZE B.BIN', 'MKD DIR', 'PWD',\n"
                   "          'SITE MNT /pfs/1/ hdd:GAMES', 'SITE MNT /pfs/1/ hdd:__common',\n"
                   "          'SITE SYNC /pfs/1/', 'SITE UMNT /pfs/1/', 'SITE UMNT /pfs/1/',\n"
                   "          'RNFR /mass/0/card.ps2', 'RNTO /mass/0/moved.ps2', 'RNFR /pfs/0/NONE']:\n"
                   "    say(c)\n"
                   "print(sorted(f.nlst('/pfs/0/')))\n",
                   &out),
            0)
      << out;
  EXPECT_EQ(out,
            "350 Command successful.\n"
            "250 Command successful.\n"
            "213 15\n"
            "250 Command successful.\n"
            "257 \"/pfs/0/\"\n"
            "550 Command failed.\n"  // the partition is mounted on unit 0 already
            "214 Command successful.\n"
            "214 Command successful.\n"
            "214 Command successful.\n"
            "550 Command failed.\n"
            "350 Command successful.\n"
            "550 Command failed.\n"  // renames only inside the partition system
            "550 Command failed.\n"
            "['.', '..', 'B.BIN', 'DIR']\n");
  EXPECT_EQ(DeviceFile("pfs0:/B.BIN"), "partition bytes");
}

}  // namespace

namespace {

// One partition slot (/pfs/0/) serves every client: while one works in a partition,
// another may join it but not switch the slot to another partition, and the first
// client's upload lands where it was sent. SIZE answers on a partition, so curl
// (which asks SIZE first) downloads from one.
TEST_F(HarborTransferTest, APartitionInUseIsNotSwitchedUnderItsClient) {
  std::string out;
  ASSERT_EQ(Python("g = ftplib.FTP()\n"
                   "g.connect('127.0.0.1', " + std::to_string(port) + ", timeout=20)\n"
                   "g.login()\n"
                   "def cwd(client, path):\n"
                   "    try:\n"
                   "        client.cwd(path)\n"
                   "    except ftplib.error_perm as e:\n"
                   "        print(e)\n"
                   "    print(client.pwd())\n"
                   "cwd(f, '/hdd/0/GAMES')\n"
                   "cwd(g, '/hdd/0/__common')\n"
                   "cwd(g, '/hdd/0/')\n"
                   "cwd(g, '/hdd/0/GAMES')\n"
                   "f.storbinary('STOR KEPT.BIN', io.BytesIO(b'kept bytes'))\n"
                   "print(g.size('KEPT.BIN'))\n"
                   "g.quit()\n"
                   "f.cwd('/')\n"
                   "cwd(f, '/hdd/0/__common')\n",
                   &out),
            0)
      << out;
  EXPECT_EQ(out,
            "/pfs/0/\n"
            "550 Another client works in a partition: try again when it leaves /pfs/0/.\n/\n"
            "/hdd/0/\n"
            "/pfs/0/\n"
            "10\n"
            "/pfs/0/\n");
  // Nobody else in a partition: the slot switches, and curl reads from it.
  ASSERT_EQ(Python("f.cwd('/hdd/0/GAMES')\nprint(f.size('/pfs/0/KEPT.BIN'))\n", &out), 0) << out;
  EXPECT_EQ(out, "10\n");
  ASSERT_EQ(Curl("-o " + (temp / "kept.bin") + " " + Url("/hdd/0/GAMES/KEPT.BIN"), &out), 0) << out;
  EXPECT_EQ(temp.Read("kept.bin"), "kept bytes");
}

}  // namespace

namespace {

// Active mode through the user-space network: the server connects back to the client on
// this PC (ftplib and lftp, both directions).
TEST_F(HarborTransferTest, ActiveModeReachesTheClientOnThisPc) {
  const std::string bytes = Payload(300000, 11);
  temp.Write("active.bin", bytes);
  std::string out;
  ASSERT_EQ(Python("f.set_pasv(False)\n"
                   "f.storbinary('STOR /mass/0/ACTIVE.BIN', open('" + (temp / "active.bin") + "', 'rb'))\n"
                   "with open('" + (temp / "back.bin") + "', 'wb') as o:\n"
                   "    f.retrbinary('RETR /mass/0/ACTIVE.BIN', o.write)\n"
                   "print(sorted(f.nlst('/mass/0/'))[-1])\n",
                   &out),
            0)
      << out;
  EXPECT_SAME_BYTES(temp.Read("console/mass/ACTIVE.BIN"), bytes);
  EXPECT_SAME_BYTES(temp.Read("back.bin"), bytes);
  if (!HaveProgram("lftp")) GTEST_SKIP() << "skipped: lftp is not installed";
  ASSERT_EQ(RunShell("lftp -c 'set net:timeout 10; set net:max-retries 2; set ftp:passive-mode off; "
                     "open -u anonymous,x -p " + std::to_string(port) + " 127.0.0.1; get /mass/0/ACTIVE.BIN -o " +
                         (temp / "lftp.bin") + "' 2>&1",
                     &out),
            0)
      << out;
  EXPECT_SAME_BYTES(temp.Read("lftp.bin"), bytes);
}

}  // namespace
