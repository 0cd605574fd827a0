#include "main/config/ip_config.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/support/console_fixture.h"

namespace {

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
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    temp.Write("console/mass/IPCONFIG.DAT", c.file);
    ReadIpConfig();
    EXPECT_STREQ(ipAddress, c.address);
    EXPECT_STREQ(ipNetmask, c.netmask);
    EXPECT_STREQ(ipGateway, c.gateway);
    const std::string block = std::string(c.address) + '\0' + c.netmask + '\0' + c.gateway + '\0';
    EXPECT_EQ(std::string(ifConfigArgs, ifConfigArgsLength), block);
  }
}

TEST_F(IpConfigTest, AnEmptyOrMissingFileKeepsTheCurrentTexts) {
  temp.Write("console/mass/IPCONFIG.DAT", "");
  ReadIpConfig();
  EXPECT_STREQ(ipAddress, "192.168.0.10");
  EXPECT_EQ(ifConfigArgsLength, 39);
  KestrelDir[0] = '\0';
  ReadIpConfig();
  EXPECT_STREQ(ipGateway, "192.168.0.1");
}

}  // namespace
