// The main menu on the whole console model: kestrel runs headless with an input script;
// the checks read the draw logs the script writes and how the run ended.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "console/console_model.h"
#include "console/ee/ee_memory.h"
#include "console/frontend/headless.h"
#include "console/frontend/program_run.h"
#include "main/launch/disc_check.h"
#include "main/launch/disc_probe_client.h"
#include "main/startup/modules.h"
#include "tests/support/elf_builder.h"
#include "tests/support/iso_image.h"
#include "tests/support/temp_folder.h"

namespace {

struct MainMenuConsoleTest : ::testing::Test {
  TempFolder temp;
  ConsoleSettings settings;
  int exitCode = 0;

  void SetUp() override {
    settings.folder = temp / "console";
    settings.bootPath = "mass:/APPS/KESTREL.ELF";
    ASSERT_GE(LoadConsoleSettings(settings), 0);
    ClearProgramStart();
    // The program's own state as a fresh start has it (runs share this process).
    moduleFlags = ModuleFlags{};
    ResetDiscProbeClient();
    rawType = previousRawType = shownType = -1;
  }
  void Config(const std::string& lines) { temp.Write("console/mass/APPS/KESTREL.CNF", "CNF_version = 3\n" + lines); }
  // Runs the script; the logs it wrote are read with Log(name).
  void Run(const std::string& script) {
    // "log NAME" writes into the test's folder.
    std::string text = "\n" + script;
    for (size_t at = text.find("\nlog "); at != std::string::npos; at = text.find("\nlog ", at + 1))
      text.insert(at + 5, temp.path + "/");
    temp.Write("script.txt", text.substr(1));
    exitCode = RunHeadless(settings, temp / "script.txt");
    ConsolePowerOff();
  }
  std::string Log(const std::string& name) { return temp.Read(name); }
  // Whether the log holds a text run at (x, y) with these bytes.
  static bool HasText(const std::string& log, int x, int y, const std::string& bytes) {
    std::ostringstream line;
    line << "text " << x << " " << y << " ";
    std::istringstream in(log);
    for (std::string l; std::getline(in, l);)
      if (l.rfind(line.str(), 0) == 0 && l.size() >= bytes.size() + 2 &&
          l.compare(l.size() - bytes.size() - 2, bytes.size() + 2, "\"" + bytes + "\"") == 0)
        return true;
    return false;
  }
  // The colour word of the text run with these bytes, or "".
  static std::string ColourOf(const std::string& log, const std::string& bytes) {
    std::istringstream in(log);
    for (std::string l; std::getline(in, l);) {
      if (l.rfind("text ", 0) != 0 || l.find("\"" + bytes + "\"") == std::string::npos) continue;
      std::istringstream words(l);
      std::string kind, x, y, colour;
      words >> kind >> x >> y >> colour;
      return colour;
    }
    return "";
  }
};

TEST_F(MainMenuConsoleTest, DefaultKeysAndTheirRows) {
  Run("wait 200\nlog menu.log\n");
  const std::string log = Log("menu.log");
  // No automatic entry: the rows start at the list's top; labels right-aligned in 9
  // columns from x 27, texts at 27 + 72.
  EXPECT_TRUE(HasText(log, 27, 56, "     \\xFF0: ")) << log;
  EXPECT_TRUE(HasText(log, 99, 56, "FileBrowser")) << log;
  EXPECT_TRUE(HasText(log, 99, 72, "About KST")) << log;
  EXPECT_TRUE(HasText(log, 27, 88, " SELECT: ")) << log;
  EXPECT_TRUE(HasText(log, 99, 88, "Configure")) << log;
  EXPECT_NE(log.find("\"PUSH ANY BUTTON or D-PAD!\""), std::string::npos) << log;
  EXPECT_EQ(log.find("LEFT"), std::string::npos);  // one page: Left and Right not listed
}

TEST_F(MainMenuConsoleTest, StartDelayThenTheAutomaticEntry) {
  Config("LK_auto_E1 = mass:/APPS/X.ELF\nLK_auto_Timer = 5\nInit_Delay = 3\n");
  temp.Write("console/mass/APPS/X.ELF", ElfBuilder::Simple("AUTO").Build());
  Run("wait 1000\nlog delay.log\ntap Triangle\nwait 2600\nlog timeout.log\n"
      "wait 4200\nlog last.log\nwait 2000\n");
  EXPECT_TRUE(HasText(Log("delay.log"), 27, 56, "Init Delay: 2")) << Log("delay.log");
  EXPECT_TRUE(HasText(Log("timeout.log"), 27, 56, "TIMEOUT: 5")) << Log("timeout.log");
  EXPECT_TRUE(HasText(Log("timeout.log"), 99, 88, "X")) << Log("timeout.log");  // rows 32 lower
  EXPECT_TRUE(HasText(Log("last.log"), 27, 56, "TIMEOUT: 1")) << Log("last.log");
  // The Triangle press during the delay was ignored: the entry started the program.
  EXPECT_EQ(LastProgramStart().path, "mass:APPS/X.ELF");
  EXPECT_NE(LastRunReport().find("Program started: mass:APPS/X.ELF"), std::string::npos) << LastRunReport();
}

TEST_F(MainMenuConsoleTest, CursorModeWrapsAndHaltsTheCountdown) {
  Config("LK_auto_E1 = mass:/APPS/X.ELF\nLK_auto_Timer = 9\n");
  Run("wait 100\ntap Up\nwait 50\ntap Up\nwait 50\nlog cursor.log\n");
  const std::string log = Log("cursor.log");
  EXPECT_TRUE(HasText(log, 27, 56, "TIMEOUT: Halted")) << log;
  EXPECT_NE(log.find("\"\\xFF0:OK \\xFF1:Cancel\""), std::string::npos) << log;
  // Four rows (auto, Circle, Triangle, Select): Up from the first highlights the last.
  EXPECT_NE(ColourOf(log, "Configure"), ColourOf(log, "FileBrowser"));
  EXPECT_EQ(ColourOf(log, "About KST"), ColourOf(log, "FileBrowser"));
}

TEST_F(MainMenuConsoleTest, ALaunchFailureShowsItsMessage) {
  Config("LK_Square_E1 = pfs0:/X.ELF\nLK_Cross_E1 = mass:/NOT.ELF\n");
  temp.Write("console/mass/NOT.ELF", "plain text");
  Run("wait 100\ntap Square\nwait 100\nlog square.log\ntap Cross\nwait 100\nlog cross.log\n");
  EXPECT_TRUE(HasText(Log("square.log"), 16, 32, "pfs0:/X.ELF is Not Found.")) << Log("square.log");
  EXPECT_TRUE(HasText(Log("cross.log"), 16, 32, "This file isn't an ELF: mass:/NOT.ELF.")) << Log("cross.log");
}

TEST_F(MainMenuConsoleTest, DiscStateFollowsSwapsAndEjects) {
  Config("Init_CDVD_Check = 1\n");
  temp.Write("iso/VIDEO_TS/VIDEO_TS.IFO", "ifo");
  ASSERT_TRUE(MakeIsoImage(temp / "iso", temp / "video.iso"));
  ASSERT_TRUE(MakeIsoImage(temp / "iso", temp / "esr.iso"));
  PatchImage(temp / "esr.iso", 14 * 2048 + 37, "+NSR");
  Run("wait 100\nlog none.log\ndisc " + (temp / "video.iso") + "\nwait 1000\nlog video.log\n"
      "disc eject\nwait 100\nlog out.log\ndisc " + (temp / "esr.iso") + "\nwait 1000\nlog esr.log\n");
  EXPECT_TRUE(HasText(Log("none.log"), 16, 32, "No Disc !")) << Log("none.log");
  EXPECT_TRUE(HasText(Log("video.log"), 16, 32, "Stop Disc == Video DVD")) << Log("video.log");
  EXPECT_TRUE(HasText(Log("out.log"), 16, 32, "No Disc !")) << Log("out.log");
  EXPECT_TRUE(HasText(Log("esr.log"), 16, 32, "Stop Disc == ESR DVD (off)")) << Log("esr.log");
}

// A swap opens the tray first and the drive then reads the new disc, so a second DVD put
// in after the first is recognised (and probed for ESR) anew.
TEST_F(MainMenuConsoleTest, ASwapShowsTheOpenTrayAndTheDetectionOfTheNewDisc) {
  Config("Init_CDVD_Check = 1\n");
  temp.Write("iso/VIDEO_TS/VIDEO_TS.IFO", "ifo");
  ASSERT_TRUE(MakeIsoImage(temp / "iso", temp / "video.iso"));
  ASSERT_TRUE(MakeIsoImage(temp / "iso", temp / "esr.iso"));
  PatchImage(temp / "esr.iso", 14 * 2048 + 37, "+NSR");
  Run("disc " + (temp / "video.iso") + "\nwait 1000\nlog video.log\ndisc " + (temp / "esr.iso") +
      "\nwait 100\nlog tray.log\nwait 400\nlog detect.log\nwait 1000\nlog esr.log\n");
  EXPECT_TRUE(HasText(Log("video.log"), 16, 32, "Stop Disc == Video DVD")) << Log("video.log");
  EXPECT_TRUE(HasText(Log("tray.log"), 16, 32, "No Disc !")) << Log("tray.log");
  EXPECT_TRUE(HasText(Log("detect.log"), 16, 32, "Detecting Disc == ??")) << Log("detect.log");
  EXPECT_TRUE(HasText(Log("esr.log"), 16, 32, "Stop Disc == ESR DVD (off)")) << Log("esr.log");
}

}  // namespace

namespace {

TEST_F(MainMenuConsoleTest, SkinMenuPlacesItsTextsForPalAndNtsc) {
  const struct {
    int tvMode;
    int timerY, circleY, triangleY, selectX, selectY;
  } cases[] = {
      {2, 78, 114, 210, 469, 374},  // PAL: rows 32 apart, 5 more after key 0, 92 back after Start
      {1, 67, 100, 184, 459, 328},  // NTSC: rows 28 apart, 3 more, 80 back
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.tvMode);
    Config("GUI_SKIN_FILE = mass:/APPS/NONE.JPG\nTV_mode = " + std::to_string(c.tvMode) +
           "\nLK_auto_E1 = mass:/APPS/X.ELF\nLK_auto_Timer = 9\n");
    Run("wait 100\nlog skin.log\n");
    const std::string log = Log("skin.log");
    EXPECT_TRUE(HasText(log, 475, c.timerY, "TIMEOUT:     9")) << log;
    EXPECT_TRUE(HasText(log, 119, 56 + (c.tvMode == 2 ? 21 : 13), "X")) << log;  // key 0 at + 92
    EXPECT_TRUE(HasText(log, 109, c.circleY, "FileBrowser")) << log;
    EXPECT_TRUE(HasText(log, 109, c.triangleY, "About KST")) << log;
    EXPECT_TRUE(HasText(log, c.selectX, c.selectY, "Configure")) << log;
    EXPECT_EQ(log.find("PUSH ANY BUTTON"), std::string::npos);  // no hint line
  }
}

}  // namespace

namespace {

TEST_F(MainMenuConsoleTest, CommandsOpenTheirScreensAndComeBack) {
  Run("wait 100\ntap Triangle\nwait 100\nlog about.log\ntap Cross\nwait 100\nlog back.log\n");
  EXPECT_NE(Log("about.log").find("About Kestrel"), std::string::npos) << Log("about.log");
  EXPECT_TRUE(HasText(Log("back.log"), 99, 56, "FileBrowser")) << Log("back.log");
}

TEST_F(MainMenuConsoleTest, LeavingForTheConsolesBrowserEndsTheRun) {
  Config("LK_Start_E1 = misc/ps2browser\nLK_R1_E1 = MISC/PS2PowerOff\n");
  Run("wait 100\ntap Start\nwait 100\n");
  EXPECT_NE(LastRunReport().find("Left to the console's own browser"), std::string::npos) << LastRunReport();
  Run("wait 100\ntap R1\nwait 100\n");
  EXPECT_NE(LastRunReport().find("switched off"), std::string::npos) << LastRunReport();
}

}  // namespace
