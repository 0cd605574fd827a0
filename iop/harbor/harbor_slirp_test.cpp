// The FTP server through the user-space network on 127.0.0.1, with real clients.
#include <gtest/gtest.h>

#include <string>

#include "tests/support/ftp_fixture.h"

namespace {

struct HarborSlirpTest : FtpFixture {};

TEST_F(HarborSlirpTest, RootListsTheServedDevices) {
  std::string out;
  ASSERT_EQ(Curl("--list-only " + Url("/"), &out), 0) << out;
  EXPECT_EQ(out, "mc\nhdd\npfs\nmass\n");
}

}  // namespace
