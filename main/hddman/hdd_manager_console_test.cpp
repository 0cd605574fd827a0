// The hard-disk manager as a user meets it: kestrel runs headless, the manager is opened
// from a launch key, the disk is formatted, a partition made, expanded and removed, and
// the disk image is checked afterwards.
#include <gtest/gtest.h>

#include <sstream>

#include "console/devices/ata_disk.h"
#include "console/console_model.h"
#include "console/frontend/headless.h"
#include "main/hddman/game_info_client.h"
#include "main/launch/disc_probe_client.h"
#include "main/startup/modules.h"
#include "tests/support/hdd_image.h"
#include "tests/support/temp_folder.h"

namespace {

struct HddManagerConsoleTest : ::testing::Test {
  TempFolder temp;
  ConsoleSettings settings;

  void SetUp() override {
    settings.folder = temp / "console";
    settings.bootPath = "mass:/APPS/KESTREL.ELF";
    ASSERT_GE(LoadConsoleSettings(settings), 0);
    moduleFlags = ModuleFlags{};
    ResetDiscProbeClient();
    ResetGameInfoClient();
    temp.Write("console/mass/APPS/KESTREL.CNF", "CNF_version = 3\nLK_Square_E1 = MISC/HddManager\n");
  }
  void Run(const std::string& script) {
    std::string text = "\n" + script;
    for (size_t at = text.find("\nlog "); at != std::string::npos; at = text.find("\nlog ", at + 1))
      text.insert(at + 5, temp.path + "/");
    temp.Write("script.txt", text.substr(1));
    EXPECT_EQ(RunHeadless(settings, temp / "script.txt"), 0);
    ConsolePowerOff();
  }
  std::string Log(const std::string& name) { return temp.Read(name); }
  static bool Drawn(const std::string& log, const std::string& bytes) {
    return log.find(" \"" + bytes + "\"\n") != std::string::npos;
  }
};

std::string Taps(std::initializer_list<const char*> buttons) {
  std::string script;
  for (const char* button : buttons) script += std::string("tap ") + button + "\nwait 50\n";
  return script;
}

TEST_F(HddManagerConsoleTest, FormatCreateExpandAndRemoveFromTheMainMenu) {
  const std::string fiveDown = Taps({"Down", "Down", "Down", "Down", "Down"});
  Run("wait 200\n" + Taps({"Square"}) + "wait 2000\nlog opened.log\n" +
      // Format: the second item of the menu, then OK on the question.
      Taps({"R1", "Down", "Circle", "Circle"}) + "wait 3500\nlog formatted.log\n" +
      // Create DATA of 256 MB.
      Taps({"R1", "Circle"}) + "key DATA\\n\nwait 300\n" + Taps({"Right", "Circle", "Circle"}) +
      "wait 3500\n" + fiveDown + "log created.log\n" +
      // Expand it to 512 MB.
      Taps({"R1", "Down", "Down", "Down", "Circle", "Right", "Right", "Circle", "Circle"}) +
      "wait 1700\nlog expanded.log\n" +
      // Remove it, then leave for the main menu.
      Taps({"R1", "Down", "Circle", "Circle"}) + "wait 1700\nlog removed.log\n" + Taps({"Triangle"}) +
      "wait 200\nlog menu.log\n");
  EXPECT_TRUE(Drawn(Log("opened.log"), "CONNECTED:  YES / FORMATED:  NO")) << Log("opened.log");
  EXPECT_TRUE(Drawn(Log("formatted.log"), "HDD USED: 2048 MB"));
  const std::string created = Log("created.log");
  EXPECT_TRUE(Drawn(created, "DATA")) << created;
  EXPECT_TRUE(Drawn(created, "PFS SIZE: 256 MB"));
  EXPECT_TRUE(Drawn(Log("expanded.log"), "PFS SIZE: 512 MB")) << Log("expanded.log");
  EXPECT_TRUE(Drawn(Log("expanded.log"), "HDD USED: 2560 MB"));
  EXPECT_FALSE(Drawn(Log("removed.log"), "DATA"));
  EXPECT_TRUE(Drawn(Log("removed.log"), "HDD USED: 2048 MB"));
  EXPECT_TRUE(Drawn(Log("menu.log"), "FileBrowser"));
  // What the manager left on the disk is a clean partition table of the system's own.
  ASSERT_EQ(AtaAttachImage(0, settings.folder + "/hdd.img"), 0);
  EXPECT_EQ(CheckImage(), std::vector<std::string>{});
  std::vector<std::string> names;
  for (const ChainEntry& entry : ReadChain()) names.push_back(entry.id);
  EXPECT_EQ(names, (std::vector<std::string>{"__mbr", "__net", "__system", "__sysconf", "__common"}))
      << ::testing::PrintToString(names);
  AtaPowerOff();
}

}  // namespace
