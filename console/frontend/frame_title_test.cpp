/*
 * Checks the texts that tell a PC user how to reach the FTP server, and the window title built
 * from them.
 */
#include "console/frontend/frame_title.h"

#include <gtest/gtest.h>

#include "console/devices/ftp_reach.h"

namespace {

TEST(FtpReach, SaysWhereAPcClientReachesTheServer) {
  ConsoleSettings settings;
  settings.ftpHostPort = 2121;
  settings.ftpPassiveFirst = 2122;
  settings.ftpPassiveLast = 2129;
  // In the second row the control port 2121 has failed, and that message wins although 2122 failed
  // too. In the third, 2123 and 2124 both lie within 2122-2129, so the server stays reachable and
  // the text counts 2 ports.
  const struct {
    bool linked;
    std::vector<int> failed;
    const char* text;
  } cases[] = {
      {true, {}, "FTP server for this PC: ftp://127.0.0.1:2121"},
      {true, {2121, 2122}, "the FTP server cannot be reached from this PC: 127.0.0.1:2121 is in use by another "
                           "program (choose another ftp_port in console.ini)"},
      {true, {2123, 2124}, "FTP server for this PC: ftp://127.0.0.1:2121 (passive ports 2122-2129 partly in use: 2 "
                           "of them cannot carry transfers; see ftp_passive_ports in console.ini)"},
      {false, {}, "the FTP server cannot be reached from this PC: the user-space network did not start"},
  };
  for (const auto& c : cases) EXPECT_EQ(FtpReachText(settings, c.linked, c.failed), c.text);
}

TEST(FrameTitle, NamesTheProgramThenTheServersReach) {
  EXPECT_EQ(WindowTitleFor(""), "kestrel");
  EXPECT_EQ(WindowTitleFor("FTP server for this PC: ftp://127.0.0.1:2121"),
            "kestrel - FTP server for this PC: ftp://127.0.0.1:2121");
}

}  // namespace
