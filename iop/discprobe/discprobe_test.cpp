/*
 * Exercises the disc-probe module from the EE side, through real RPC calls against the modelled
 * IOP. StartModule loads the module and binds the client, which Check then uses, so it has to run
 * first in each test. Disc builds images that differ just in where the marker text lies.
 */
#include "iop/discprobe/discprobe.h"

#include <gtest/gtest.h>

#include <cstring>

#include "console/devices/disc_standin.h"
#include "console/iop/iop_model.h"
#include "console/iop/sif_rpc.h"
#include "main/platform/sifrpc.h"
#include "tests/support/console_fixture.h"
#include "tests/support/iso_image.h"

namespace {

struct DiscProbeTest : ConsoleFixture {
  SifRpcClientData_t client{};

  void StartModule() {
    const auto image = MakeIopModuleImage("discprobe");
    int result = -1;
    ASSERT_GT(IopStartModuleImage(image.data(), static_cast<unsigned>(image.size()), 0, nullptr, &result), 0);
    EXPECT_EQ(result, 0);
    EXPECT_GT(IopFindResidentModule("discprobe"), 0);
    // The server thread ran up to its first wait before the module start returned.
    SifBindRpc(&client, kDiscProbeServerId, 0);
    ASSERT_NE(client.server, 0);
  }
  int Check() {
    // The nines show up as 0x09090909 if the call succeeds without writing a reply, and -99 marks
    // a failed call, so neither can pass for 1, 0 or -1.
    unsigned char buffer[4] = {9, 9, 9, 9};
    if (SifCallRpc(&client, kDiscProbeCheck, 0, buffer, 4, buffer, 4, nullptr, nullptr) != 0) return -99;
    return static_cast<int>(buffer[0] | (buffer[1] << 8) | (buffer[2] << 16) |
                            (static_cast<unsigned>(buffer[3]) << 24));
  }
  std::string Disc(bool marked) {
    temp.Write("iso/VIDEO_TS/VIDEO_TS.IFO", "ifo");
    const std::string image = temp / (marked ? "esr.iso" : "plain.iso");
    EXPECT_TRUE(MakeIsoImage(temp / "iso", image));
    // The marker's place in the image is 14 * 2048 + 37 = 28709.
    if (marked) PatchImage(image, 14 * 2048 + 37, "+NSR");
    else PatchImage(image, 14 * 2048 + 36, "+NSR");  // one byte off: not the marker
    return image;
  }
};

TEST_F(DiscProbeTest, FindsTheMarkerInSectorFourteen) {
  StartModule();
  DiscInsert(Disc(true));
  EXPECT_EQ(Check(), 1);
  // Changing the disc without restarting the module shows that each call reads the sector again.
  DiscInsert(Disc(false));
  EXPECT_EQ(Check(), 0);
  DiscEject();
  EXPECT_EQ(Check(), -1);  // no sector to read
}

TEST_F(DiscProbeTest, OtherFunctionsEchoTheRequest) {
  StartModule();
  char request[16] = "echo this back";
  char reply[16] = {};
  // Function 2 is not the check, so the server must leave the buffer alone.
  ASSERT_EQ(SifCallRpc(&client, 2, 0, request, 16, reply, 16, nullptr, nullptr), 0);
  EXPECT_STREQ(reply, "echo this back");
  std::vector<char> tooLarge(4096, 'x');  // more than the server's buffer: refused
  EXPECT_LT(SifCallRpc(&client, 2, 0, tooLarge.data(), 4096, reply, 16, nullptr, nullptr), 0);
}

TEST_F(DiscProbeTest, CallsFailAfterAnIopReset) {
  StartModule();
  IopReset();
  EXPECT_EQ(SifRpcServerCount(), 0);
  // The client still holds its old binding here, so the call itself must fail; a fresh bind then
  // finds no server.
  EXPECT_EQ(Check(), -99);
  SifRpcClientData_t fresh{};
  SifBindRpc(&fresh, kDiscProbeServerId, 0);
  EXPECT_EQ(fresh.server, 0);
}

}  // namespace
