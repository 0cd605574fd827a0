#include "console/devices/disc_standin.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "console/iop/iop_model.h"
#include "main/platform/fileio.h"
#include "main/platform/filexio.h"
#include "main/platform/libcdvd.h"
#include "tests/support/console_fixture.h"
#include "tests/support/iso_image.h"

namespace {

struct DiscStandinTest : ConsoleFixture {
  // An image of the given files (name -> content) in the console folder.
  std::string Image(const std::string& name, const std::vector<std::pair<std::string, std::string>>& files) {
    for (const auto& [path, content] : files) temp.Write("iso-" + name + "/" + path, content);
    // Writing the files creates the folder as a side effect; with no files it has to be made here,
    // or there would be nothing to build the image from.
    if (files.empty()) std::filesystem::create_directories(temp / ("iso-" + name));
    const std::string image = temp / (name + ".iso");
    // EXPECT and not ASSERT: gtest's fatal checks return without a value and so cannot stand in a
    // function that returns a string.
    EXPECT_TRUE(MakeIsoImage(temp / ("iso-" + name), image));
    return image;
  }
  // Returns the content, or a failed open's code in angle brackets, so that one string comparison
  // covers both results. A single read of up to 8192 bytes is made; a longer file would come back
  // cut.
  std::string ReadFio(const char* path) {
    const int fd = fioOpen(path, FIO_O_RDONLY);
    if (fd < 0) return "<" + std::to_string(fd) + ">";
    std::string text(8192, '\0');
    const int got = fioRead(fd, text.data(), static_cast<int>(text.size()));
    fioClose(fd);
    text.resize(got > 0 ? got : 0);
    return text;
  }
};

TEST_F(DiscStandinTest, TypeFollowsTheImageUnlessSet) {
  const std::string ps2 = Image("ps2", {{"SYSTEM.CNF", "BOOT2 = cdrom0:\\SLUS_200.01;1\r\nVER = 1.00\r\n"}});
  const std::string ps1 = Image("ps1", {{"SYSTEM.CNF", "BOOT = cdrom0:\\SLUS_000.01;1\n"}});
  const std::string video = Image("video", {{"VIDEO_TS/VIDEO_TS.IFO", "ifo"}});
  const std::string data = Image("data", {{"README.TXT", "hello"}});
  // Long enough to reach sector 16 (byte 32768), where ISO 9660 keeps its volume descriptors, but
  // with no valid descriptor there.
  temp.Write("junk.iso", std::string(100000, 'x'));
  // The first six rows leave the type to the image. The last three set it by name or number, which
  // wins over the image and works with no image at all.
  const struct {
    std::string image;
    const char* type;
    int expected;
  } cases[] = {
      {ps2, "auto", SCECdPS2CD},       {ps1, "auto", SCECdPSCD},   {video, "auto", SCECdDVDV},
      {data, "auto", SCECdINoD},       {"", "auto", SCECdINoD},    {temp / "junk.iso", "auto", SCECdINoD},
      {ps2, "ps2dvd", SCECdPS2DVD},    {video, "0x14", SCECdPS2DVD}, {"", "audiocd", SCECdCDDA},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.image + " " + c.type);
    EXPECT_EQ(DiscInsert(c.image, c.type), 0);
    EXPECT_EQ(sceCdGetDiskType(), c.expected);
  }
  // The last row left the audio CD type, so PS2CD afterwards shows that the call with an unknown
  // type name still took effect with the image's own type.
  EXPECT_EQ(DiscInsert(ps2, "floppy"), -1);
  EXPECT_EQ(sceCdGetDiskType(), SCECdPS2CD);
}

TEST_F(DiscStandinTest, ServesTheDiscAsCdromAndCdfs) {
  const std::string cnf = "BOOT2 = cdrom0:\\SLUS_200.01;1\r\nVER = 1.00\r\n";
  std::string big(70000, '\0');
  // The pattern repeats after 26 bytes, which does not divide 2048, so neighbouring sectors differ
  // and a read from the wrong one shows.
  for (size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>('A' + i % 26);
  DiscInsert(Image("game", {{"SYSTEM.CNF", cnf}, {"DATA/BIG.BIN", big}}));
  EXPECT_EQ(ReadFio("cdrom0:\\SYSTEM.CNF;1"), cnf);
  EXPECT_EQ(ReadFio("cdrom0:\\system.cnf;1"), cnf);  // names compare without case
  EXPECT_EQ(ReadFio("cdrom0:\\MISSING.CNF;1"), "<-" + std::to_string(IO_ENOENT) + ">");
  // cdfs: exists once the disc file driver runs.
  EXPECT_LT(fileXioOpen("cdfs:/SYSTEM.CNF", FIO_O_RDONLY), 0);
  const auto image = MakeIopModuleImage("CDVD Filedriver");
  int result = 0;
  ASSERT_GT(IopStartModuleImage(image.data(), static_cast<unsigned>(image.size()), 0, nullptr, &result), 0);
  const int fd = fileXioOpen("cdfs:/DATA/BIG.BIN", FIO_O_RDONLY);
  ASSERT_GE(fd, 0);
  EXPECT_EQ(fileXioLseek(fd, 0, FIO_SEEK_END), 70000);
  // Bytes 4090 to 9089 are wanted: the last 6 of sector 1, sectors 2 and 3 whole, and the first
  // 898 of sector 4.
  EXPECT_EQ(fileXioLseek(fd, 4090, FIO_SEEK_SET), 4090);  // a read across sector boundaries
  std::string part(5000, '\0');
  EXPECT_EQ(fileXioRead(fd, part.data(), 5000), 5000);
  EXPECT_EQ(part, big.substr(4090, 5000));
  const int folder = fileXioDopen("cdfs:/");
  ASSERT_GE(folder, 0);
  std::vector<std::string> names;
  iox_dirent_t entry;
  while (fileXioDread(folder, &entry) > 0) names.push_back(entry.name);
  fileXioDclose(folder);
  // The order in which the device lists entries is not part of the check.
  std::sort(names.begin(), names.end());
  // Exact equality also shows that neither "." and ".." nor a ";1" version suffix is reported.
  EXPECT_EQ(names, (std::vector<std::string>{"DATA", "SYSTEM.CNF"}));
  // Taking the disc out: the open file fails from then on.
  DiscEject();
  EXPECT_EQ(sceCdGetDiskType(), SCECdINoD);
  EXPECT_LT(fileXioRead(fd, part.data(), 10), 0);
  fileXioClose(fd);
  EXPECT_LT(fileXioOpen("cdfs:/SYSTEM.CNF", FIO_O_RDONLY), 0);
}

TEST_F(DiscStandinTest, SectorReadsStayInsideTheDisc) {
  const std::string image = Image("s", {{"A.TXT", "a"}});
  // Sector 14 belongs to the first 16 sectors, which ISO 9660 leaves out of the file system, so
  // the patch harms no file or folder.
  PatchImage(image, 14 * 2048 + 37, "+NSR");
  DiscInsert(image);
  unsigned char sector[2048];
  ASSERT_EQ(DiscReadSectors(14, 1, sector), 0);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(sector) + 37, 4), "+NSR");
  // Both starts would slip past a limit check done in 32 bits: 0xFFFFFFFF + 1 wraps to 0, and so
  // does (1 << 30) * 2048.
  EXPECT_EQ(DiscReadSectors(0xFFFFFFFF, 1, sector), -1);
  EXPECT_EQ(DiscReadSectors(1u << 30, 1, sector), -1);
  DiscEject();
  EXPECT_EQ(DiscReadSectors(14, 1, sector), -1);
}

TEST_F(DiscStandinTest, DamagedFolderRecordsAreRefusedUnread) {
  const std::string cnf = "BOOT2 = cdrom0:\\A.ELF;1\r\n";
  // Patches of the root folder's record of DATA (name length 4 at offset 32, the name at
  // 33), the folder whose opening then fails, and whether the root still lists.
  const struct {
    const char* what;
    long at;
    std::string bytes;
    const char* refused;
    bool rootLists;
  } cases[] = {
      // Its size, both byte orders, at offsets 10 and 14: 0xF1000000 bytes.
      {"size of gigabytes", 10, std::string("\x00\x00\x00\xF1\xF1\x00\x00\x00", 8), "cdfs:/DATA", true},
      // A name longer than the record holding it.
      {"name past its record", 32, std::string("\xC8", 1), "cdfs:/", false},
  };
  // Started once for both rows; the images are then exchanged under the running driver.
  const auto driver = MakeIopModuleImage("CDVD Filedriver");
  int result = 0;
  ASSERT_GT(IopStartModuleImage(driver.data(), static_cast<unsigned>(driver.size()), 0, nullptr, &result), 0);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string image = Image(std::to_string(c.at), {{"SYSTEM.CNF", cnf}, {"DATA/X.TXT", "x"}});
    std::ifstream in(image, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), {});
    // The length byte directly before the name is found in a folder record but not in a path table
    // entry, where other fields lie between them. The literal is split because "D" and "A" would
    // otherwise be read as further hex digits of \x04.
    const size_t name = bytes.find(std::string("\x04" "DATA", 5), 16 * 2048);
    ASSERT_NE(name, std::string::npos);
    // The match begins at the record's offset 32, so subtracting 32 gives the record's start. For
    // the second row the two cancel out and the length byte itself changes from 4 to 200.
    PatchImage(image, static_cast<long>(name) - 32 + c.at, c.bytes);
    DiscInsert(image);
    EXPECT_EQ(fileXioDopen(c.refused), -IO_EIO);
    EXPECT_LT(fileXioOpen("cdfs:/DATA/X.TXT", FIO_O_RDONLY), 0);
    const int root = fileXioDopen("cdfs:/");
    EXPECT_EQ(root >= 0, c.rootLists);
    if (root >= 0) fileXioDclose(root);
    // A wrong size in DATA's record leaves its neighbours readable. A record that cannot be parsed
    // spoils the whole root, and cdrom0: then reports SYSTEM.CNF as not found.
    EXPECT_EQ(ReadFio("cdrom0:\\SYSTEM.CNF;1"), c.rootLists ? cnf : "<-" + std::to_string(IO_ENOENT) + ">");
    DiscEject();
  }
}

}  // namespace
