/*
 * Checks reading and saving of the network settings against a simulated console. Most tests plant
 * IPCONFIG.DAT in the host folder behind mass:, call ReadIpConfig or SaveIpConfig, and compare the
 * global texts, the argument block or the bytes left in the file. The memory card is looked at
 * through the device layer, and a fake device supplies the write that fails.
 */
#include "main/config/ip_config.h"

#include <gtest/gtest.h>

#include <string>

#include "main/browser/device_io/device_io.h"
#include "tests/support/console_fixture.h"
#include "tests/support/fake_device.h"

namespace {

// With KestrelDir set to "mass:", KST:/IPCONFIG.DAT resolves to mass:IPCONFIG.DAT; tests that need
// another place change KestrelDir afterwards.
struct IpConfigTest : ConsoleFixture {
  void SetUp() override {
    ConsoleFixture::SetUp();
    settings.bootPath = "mass:/K.ELF";  // mass: is served from the boot
    PowerOn();
    moduleFlags.usbHost = moduleFlags.usbMass = true;
    std::snprintf(KestrelDir, kPathSize, "mass:");
  }
};

TEST_F(IpConfigTest, ReadsTheThreeTextsFromTheFirst47Bytes) {
  const std::string long47(47, '7');
  struct Case {
    // A std::string, since one case holds a NUL. In that file of 12 bytes the NUL ends the netmask
    // and the blank behind it becomes the end of an empty gateway, so "tail" is never reached.
    std::string file;
    const char* address;
    const char* netmask;
    const char* gateway;
  } cases[] = {
      {"10.0.0.2 255.0.0.0 10.0.0.1\n\r", "10.0.0.2", "255.0.0.0", "10.0.0.1"},
      {"10.0.0.2 255.0.0.0 10.0.0.1\r\n", "10.0.0.2", "255.0.0.0", "10.0.0.1"},
      {"10.0.0.2  255.0.0.0 10.0.0.1\n\r", "10.0.0.2", "", "255.0.0.0"},
      // Byte 48 on is never read: the gateway is cut at the 47th byte.
      {"111.111.111.111 222.222.222.222 123.123.123.1234567", "111.111.111.111",
       "222.222.222.222", "123.123.123.123"},
      // No blank within the 47 bytes read: the address takes 15 of them, the rest is empty.
      {long47 + "8 9", "777777777777777", "", ""},
      {std::string(40, 'x') + " abcdefg", "xxxxxxxxxxxxxxx", "abcdef", ""},
      // 10 kB of text, and binary bytes: only the first 47 bytes count.
      {"10.1.1.1 255.0.0.0 10.1.1.254 " + std::string(10000, 'z'), "10.1.1.1", "255.0.0.0", "10.1.1.254"},
      {std::string("\x01\xFF\x80 \x7F\x02\x00 tail", 12), "\x01\xFF\x80", "\x7F\x02", ""},
  };
  // In the case with 40 x, the blank is byte 41 and six bytes remain of the 47: the address is cut
  // to 15 characters, the netmask is "abcdef" without its g, and nothing is left for the gateway.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    temp.Write("console/mass/IPCONFIG.DAT", c.file);
    ReadIpConfig();
    EXPECT_STREQ(ipAddress, c.address);
    EXPECT_STREQ(ipNetmask, c.netmask);
    EXPECT_STREQ(ipGateway, c.gateway);
    // Compared by length and not as a C string, so the NULs between the texts and the one at the
    // end are checked too.
    const std::string block = std::string(c.address) + '\0' + c.netmask + '\0' + c.gateway + '\0';
    EXPECT_EQ(std::string(ifConfigArgs, ifConfigArgsLength), block);
  }
}

TEST_F(IpConfigTest, AnEmptyOrMissingFileKeepsTheCurrentTexts) {
  temp.Write("console/mass/IPCONFIG.DAT", "");
  ReadIpConfig();
  EXPECT_STREQ(ipAddress, "192.168.0.10");
  // 12, 13 and 11 characters with a NUL each: the block is built even though the file gave
  // nothing.
  EXPECT_EQ(ifConfigArgsLength, 39);
  // Without a launch directory the file is no longer found, which covers the missing file after
  // the empty one.
  KestrelDir[0] = '\0';
  ReadIpConfig();
  EXPECT_STREQ(ipGateway, "192.168.0.1");
}

// The whole content of a file through the device layer ("" when it does not open).
std::string FileBytes(const char* path) {
  const DevHandle handle = DevOpen(path, FIO_O_RDONLY);
  if (handle < 0) return "";
  std::string bytes;
  char chunk[4096];
  // Reads on until a call gives 0 or an error, so files longer than one chunk come back whole.
  for (int got; (got = DevRead(handle, chunk, sizeof chunk)) > 0;) bytes.append(chunk, static_cast<size_t>(got));
  DevClose(handle);
  return bytes;
}

// Tells whether a folder exists by opening it.
bool FolderOpens(const char* path) {
  const DevHandle handle = DevOpenDir(path);
  if (handle < 0) return false;
  DevCloseDir(handle);
  return true;
}

// Sets the texts without building the argument block, which is enough for saving.
void SetTexts(const char* a, const char* n, const char* g) {
  std::snprintf(ipAddress, sizeof ipAddress, "%s", a);
  std::snprintf(ipNetmask, sizeof ipNetmask, "%s", n);
  std::snprintf(ipGateway, sizeof ipGateway, "%s", g);
}

// Starts with no file on mass: or the card, so the fallback path is used and its folder must be
// made before the file can be opened.
TEST_F(IpConfigTest, SavingWithNoFileAnywhereMakesTheCardFolder) {
  SetTexts("10.0.0.2", "255.0.0.0", "10.0.0.1");
  char path[kPathSize];
  EXPECT_FALSE(IpConfigSavePath(path));
  EXPECT_STREQ(path, "mc0:/SYS-CONF/IPCONFIG.DAT");
  char message[kPathSize];
  SaveIpConfig(message);
  EXPECT_STREQ(message, "Saved mc0:/SYS-CONF/IPCONFIG.DAT");
  EXPECT_EQ(FileBytes("mc0:/SYS-CONF/IPCONFIG.DAT"), "10.0.0.2 255.0.0.0 10.0.0.1\n\r");
  // Saved again: found on the card now, the same bytes.
  SaveIpConfig(message);
  EXPECT_EQ(FileBytes("mc0:/SYS-CONF/IPCONFIG.DAT"), "10.0.0.2 255.0.0.0 10.0.0.1\n\r");
  // The read now finds the file on the card, which shows that a saved file can be read back.
  ReadIpConfig();
  EXPECT_STREQ(ipNetmask, "255.0.0.0");
}

TEST_F(IpConfigTest, SavingKeepsWhatFollowsTheFirstNul) {
  SetTexts("1.2.3.4", "255.255.0.0", "1.2.3.1");
  char message[kPathSize];
  // The lengths are given because the literals hold a NUL. In the first case 49 bytes of text
  // become 29 and the 7 bytes from the NUL on stay, so 56 bytes turn into 36. The second has no
  // NUL and keeps nothing of the old text; the third drops 10000 bytes before the NUL and keeps
  // 3001.
  struct Case {
    std::string before, after;
  } cases[] = {
      {std::string("192.168.000.100 255.255.255.000 192.168.000.001\n\r\0TAIL\xFF\x01", 56),
       std::string("1.2.3.4 255.255.0.0 1.2.3.1\n\r\0TAIL\xFF\x01", 36)},
      {"192.168.000.100 255.255.255.000 192.168.000.001\n\r", "1.2.3.4 255.255.0.0 1.2.3.1\n\r"},
      {std::string(10000, 'x') + std::string(1, '\0') + std::string(3000, '\x80'),
       "1.2.3.4 255.255.0.0 1.2.3.1\n\r" + std::string(1, '\0') + std::string(3000, '\x80')},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.before.size());
    temp.Write("console/mass/IPCONFIG.DAT", c.before);
    SaveIpConfig(message);
    EXPECT_STREQ(message, "Saved mass:IPCONFIG.DAT");
    EXPECT_EQ(temp.Read("console/mass/IPCONFIG.DAT"), c.after);
  }
  // The file lies off the cards: the card folder is made all the same.
  EXPECT_TRUE(FolderOpens("mc0:/SYS-CONF"));
}

TEST_F(IpConfigTest, AFailedSaveSaysSoAndKeepsTheOldFile) {
  FakeDevice device("ipdev");
  ASSERT_EQ(device.Register(), 0);
  // 29 bytes of text, the NUL and 8 bytes of tail make 38, so the comparison at the end also shows
  // that the part behind the NUL was put back.
  const std::string previous = std::string("10.0.0.2 255.0.0.0 10.0.0.1\n\r\0old tail", 38);
  device.files["0:IPCONFIG.DAT"] = previous;
  std::snprintf(KestrelDir, kPathSize, "ipdev:");
  // Makes a write come up short. The old content can only return whole if the write that restores
  // it is not cut as well.
  device.shortWrite = 5;
  char message[kPathSize];
  SaveIpConfig(message);
  EXPECT_STREQ(message, "Saved Failed");
  EXPECT_EQ(device.files["0:IPCONFIG.DAT"], previous);
}

}  // namespace
