// The Configure menu as a user meets it: kestrel runs headless from the main menu's
// Select, a launch key is picked with the browser, titled, a colour and the TV mode are
// changed, and the session is confirmed or cancelled; then the program starts again.
#include <gtest/gtest.h>

#include <string>

#include "tests/support/elf_builder.h"
#include "tests/support/headless_box.h"

namespace {

struct ConfigureConsoleTest : HeadlessBoxTest {
  void SetUp() override {
    HeadlessBoxTest::SetUp();
    Prepare([] {
      ASSERT_EQ(fioMkdir("mc0:/BOOT"), 0);
      WriteFile("mc0:/BOOT/X.ELF", ElfBuilder::Simple("X").Build());
    });
  }
  // Select; Circle's key picked in the browser (mc0:/, BOOT, X.ELF) and titled "A";
  // Screen Settings: the red of colour 1 + 1, the TV mode to PAL, back to the menu on
  // its Screen Settings line.
  static std::string Session() {
    return Taps({"Select", "Down", "Circle", "Circle", "Down", "Circle", "Down", "Circle",  // pick
                 "Square", "Circle", "Start", "Circle",                                    // title
                 "Right", "Down", "Down", "Down", "Circle", "Circle",                     // colour
                 "Down", "Down", "Down", "Circle", "Circle", "Triangle"});                // PAL
  }
  static constexpr const char* kFreshFile = "CNF_version = 3\r\n";
};

TEST_F(ConfigureConsoleTest, ConfirmedSessionIsSavedAndShownAtTheNextStart) {
  Run("wait 300\n" + Session() + "log screen.log\n" + Taps({"Down", "Down", "Down", "Circle"}) + "wait 200\n" +
      "log menu.log\n");
  EXPECT_EQ(exitCode, 0) << output;
  EXPECT_TRUE(HasText(Log("screen.log"), 27, 56 + 16 + 16 * 1, "  \\xFF0     : mc:/BOOT/X.ELF")) << Log("screen.log");
  const std::string file = temp.Read("box/mass/APPS/KESTREL.CNF");
  EXPECT_NE(file.find("\r\nLK_Circle_E1 = mc:/BOOT/X.ELF\r\n"), std::string::npos) << file;
  EXPECT_NE(file.find("\r\nLK_Circle_Title = A\r\n"), std::string::npos) << file;
  EXPECT_NE(file.find("\r\nGUI_Col_1_ABGR = 00808081\r\n"), std::string::npos) << file;
  EXPECT_NE(file.find("\r\nTV_mode = 2\r\n"), std::string::npos) << file;
  // Back on the main menu: the save's message, in PAL (help line at 472 + 8).
  EXPECT_TRUE(HasText(Log("menu.log"), 16, 32, "Saved Config (mass:/APPS/KESTREL.CNF)")) << Log("menu.log");
  EXPECT_TRUE(HasText(Log("menu.log"), 16, 480, "PUSH ANY BUTTON or D-PAD!")) << Log("menu.log");

  // Started again: the title shows for Circle, the picture is PAL from the start, and
  // Circle starts the program from the card.
  output.clear();
  Run("wait 300\nlog again.log\n" + Taps({"Circle"}) + "wait 300\n");
  EXPECT_TRUE(HasText(Log("again.log"), -1, -1, "A")) << Log("again.log");
  EXPECT_TRUE(HasText(Log("again.log"), 16, 481, "PUSH ANY BUTTON or D-PAD!")) << Log("again.log");
  EXPECT_TRUE(Started("mc0:/BOOT/X.ELF")) << output;
}

TEST_F(ConfigureConsoleTest, CancelledSessionLeavesTheFileAndTheScreenAsTheyWere) {
  Run("wait 300\n" + Session() + Taps({"Triangle"}) + "wait 200\nlog menu.log\n" + Taps({"Circle"}) +
      "wait 300\nlog browser.log\n");
  EXPECT_EQ(temp.Read("box/mass/APPS/KESTREL.CNF"), kFreshFile);
  const std::string menu = Log("menu.log");
  EXPECT_EQ(menu.find("text 16 32 "), std::string::npos) << menu;  // an empty message line
  // NTSC again: the help line at 408 + 8 after the change back.
  EXPECT_TRUE(HasText(menu, 16, 416, "PUSH ANY BUTTON or D-PAD!")) << menu;
  // Circle is still the file manager.
  EXPECT_TRUE(HasText(Log("browser.log"), 31, 56, "mc0:/")) << Log("browser.log");
}

}  // namespace
