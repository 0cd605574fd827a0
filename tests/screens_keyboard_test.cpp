// Every screen takes the PC keyboard as the console's USB keyboard: the keys stand in
// for the controller's buttons through the one mapping of the input reader (Enter OK,
// Escape Triangle, the arrows the d-pad, Insert Select ...), and the editor also types
// with them. Each row drives a screen with keyboard events alone and checks what it
// did.
#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>

#include "main/browser/screen/browser_state.h"
#include "main/config/settings.h"
#include "main/launch/command_screens.h"
#include "main/platform/libkbd.h"
#include "main/startup/modules.h"
#include "tests/support/display_fixture.h"
#include "tests/support/jpeg_maker.h"
#include "tests/support/screen_script.h"

namespace {

struct ScreensKeyboardTest : DisplayFixture {
  void SetUp() override {
    DisplayFixture::SetUp();
    StartUsbStorage();
    ASSERT_EQ(SetupPads(), 1);
    CurrentSettings().USBKBD_USED = 1;
    CurrentSettings().JpgView_Trans = 1;  // pictures come and go at once
    lastBrowsedPath[0] = '\0';             // the chooser opens at the device list
    ASSERT_EQ(Ps2KbdStart(0, nullptr), 0);
    ASSERT_EQ(PS2KbdInit(), 1);
  }
  void TearDown() override {
    PS2KbdClose();
    DisplayFixture::TearDown();
  }
};

// Keys as the script writes them: the arrows and Escape, Insert and F1 are special keys.
const std::string kDown = "special 43\nwait 50\n";
const std::string kEnter = "key \\n\nwait 50\n";
const std::string kEscape = "special 27\nwait 50\n";
const std::string kInsert = "special 35\nwait 50\n";
const std::string kToMass = kDown + kDown + kDown + kDown + kEnter;  // the fifth device

enum class Screen { Editor, Viewer, Browser, HddManager };

struct KeyboardCase {
  const char* name;
  Screen screen;
  std::string script;
  const char* shown;  // a text of the last frame ("" for none)
  bool leaves;        // the screen returned before the script ended
};

const KeyboardCase kCases[] = {
    {"EditorMenuDownEnterOpensTheChooser", Screen::Editor, "wait 100\n" + kDown + kEnter + "wait 400\n", "Path: ", false},
    {"EditorMenuEnterOnNewThenTyping", Screen::Editor, "wait 100\n" + kEnter + "wait 1700\nkey Hi\nwait 100\n", "Hi",
     false},
    {"EditorEscapeClosesTheMenuThenLeaves", Screen::Editor, "wait 100\n" + kEscape + "wait 100\n" + kEscape + "wait 300\n",
     "", true},
    {"EditorF1OpensTheMenuAgain", Screen::Editor, "wait 100\n" + kEscape + "wait 100\nspecial 1\nwait 100\n", "Save As",
     false},
    {"ViewerArrowsAndEnterOpenAFolder", Screen::Viewer, "wait 50\n" + kToMass, "Jpg Viewer Path: mass:/", false},
    {"ViewerEscapeGoesUpToTheDevices", Screen::Viewer, "wait 50\n" + kToMass + kEscape, "Jpg Viewer Path: ", false},
    {"ViewerInsertLeaves", Screen::Viewer, "wait 50\n" + kInsert + "wait 100\n", "", true},
    {"PictureViewEnterShowsThePicture", Screen::Viewer, "wait 50\n" + kToMass + kDown + kEnter + "wait 300\n",
     "Jpg Viewer  Picture: A.JPG  Size: 64*48 ", false},
    {"PictureViewInsertListsTheCommands", Screen::Viewer,
     "wait 50\n" + kToMass + kDown + kEnter + "wait 300\n" + kInsert + "wait 200\n", "\xFF" "3: Exit To Jpg Browser", false},
    {"PictureViewEscapeBackToTheListThenInsertLeaves", Screen::Viewer,
     "wait 50\n" + kToMass + kDown + kEnter + "wait 300\n" + kEscape + "wait 300\n" + kInsert + "wait 200\n", "", true},
    {"BrowserArrowsAndEnterOpenADevice", Screen::Browser, "wait 50\n" + kToMass, "Path: mass:/", false},
    {"HddManagerEscapeLeaves", Screen::HddManager, "wait 1700\n" + kEscape + "wait 100\n", "", true},
};

void PrintTo(const KeyboardCase& c, std::ostream* out) { *out << c.name; }

struct ScreensKeyboardCaseTest : ScreensKeyboardTest, testing::WithParamInterface<KeyboardCase> {};

TEST_P(ScreensKeyboardCaseTest, KeysDriveTheScreen) {
  const KeyboardCase& c = GetParam();
  Write("mass/A.JPG", MakeJpeg(64, 48, [](int, int) { return 0xFF0000u; }));
  char chosen[1025] = "";
  const std::function<void()> screens[] = {CommandTextEditor, CommandJpgViewer, [&] { CommandFileBrowser(chosen); },
                                           CommandHddManager};
  EXPECT_EQ(RunScreenUnderScript(c.script, screens[static_cast<int>(c.screen)]), c.leaves);
  if (c.shown[0] != '\0') {
    EXPECT_NE(PresentedTexts().find(std::string(c.shown) + "|"), std::string::npos) << PresentedTexts();
  }
}

INSTANTIATE_TEST_SUITE_P(EveryScreen, ScreensKeyboardCaseTest, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<KeyboardCase>& info) { return std::string(info.param.name); });

}  // namespace
