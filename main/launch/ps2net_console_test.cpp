// The built-in network command on the whole console model: a launch key runs it, the
// network services load with the FTP server, and the status line shows the addresses.
#include <gtest/gtest.h>

#include <string>
#include <thread>

#include "console/console_model.h"
#include "console/frontend/headless.h"
#include "console/frontend/program_run.h"
#include "console/iop/iop_model.h"
#include "iop/harbor/harbor.h"
#include "main/startup/modules.h"
#include "tests/support/ftp_fixture.h"
#include "tests/support/temp_folder.h"

namespace {

TEST(Ps2NetConsoleTest, TheNetworkCommandStartsTheServerAndShowsTheAddresses) {
  TempFolder temp;
  ConsoleSettings settings;
  settings.folder = temp / "console";
  settings.bootPath = "mass:/APPS/KESTREL.ELF";
  ASSERT_GE(LoadConsoleSettings(settings), 0);
  const int port = FreePortRun(9);
  ASSERT_GT(port, 0);
  settings.ftpHostPort = port;
  settings.ftpPassiveFirst = port + 1;
  settings.ftpPassiveLast = port + 8;
  ClearProgramStart();
  moduleFlags = ModuleFlags{};
  temp.Write("console/mass/APPS/KESTREL.CNF", "CNF_version = 3\nLK_Cross_E1 = MISC/PS2Net\n");
  temp.Write("script.txt", "wait 500\ntap Cross\nwait 500\nlog " + (temp / "menu.log") + "\n");
  // While the menu runs, a client logs in and lists the root.
  std::string listing;
  std::thread client([&] {
    for (int attempt = 0; attempt < 100 && listing.find("mass") == std::string::npos; ++attempt) {
      RunShell("curl -sS --max-time 5 --list-only ftp://127.0.0.1:" + std::to_string(port) + "/ 2>/dev/null",
               &listing, 10);
      if (listing.find("mass") == std::string::npos) usleep(100000);
    }
  });
  RunHeadless(settings, temp / "script.txt");
  client.join();
  bool harborStarted = false;
  for (const auto& start : IopModuleStartLog())
    harborStarted |= start.name == "harbor" && start.argBlock == "-anonymous";
  EXPECT_TRUE(harborStarted);
  ConsolePowerOff();
  EXPECT_FALSE(HarborRunning());
  EXPECT_NE(temp.Read("menu.log").find("\"Net Config:  192.168.0.10    255.255.255.0   192.168.0.1    \""),
            std::string::npos)
      << temp.Read("menu.log");
  // In registry order: booting from USB storage registered mass before the disk.
  EXPECT_EQ(listing, "mc\nmass\nhdd\npfs\n");
}

}  // namespace
