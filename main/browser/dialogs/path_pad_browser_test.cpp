// The path pad used from the browser and the viewer: an entry written by hand without
// its trailing '/' opens the folder, and the folders below it open under their own
// names.
#include <gtest/gtest.h>

#include <string>

#include "main/browser/screen/browser_state.h"
#include "main/config/settings.h"
#include "main/launch/command_screens.h"
#include "tests/support/display_fixture.h"
#include "tests/support/jpeg_maker.h"
#include "tests/support/screen_script.h"

namespace {

struct PathPadBrowserTest : DisplayFixture {
  void SetUp() override {
    DisplayFixture::SetUp();
    StartUsbStorage();
    ASSERT_EQ(SetupPads(), 1);
    lastBrowsedPath[0] = '\0';
    std::snprintf(PathPad[10], kPathSize, "mass:/TITLES");  // as in a hand-edited file
    Write("mass/TITLES/SLES-1/GAME.ELF", "x");
    Write("mass/TITLES/SLES-1/COVER.JPG", MakeJpeg(16, 16, [](int, int) { return 0xFF0000u; }));
  }
  void TearDown() override {
    PathPad[10][0] = '\0';
    DisplayFixture::TearDown();
  }
};

// R2 opens the pad, R1 turns to page 1, OK takes entry 10; Down past "..", OK enters
// SLES-1.
constexpr const char kPadThenSubfolder[] =
    "wait 50\ntap R2\nwait 100\ntap R1\nwait 50\ntap Circle\nwait 100\ntap Down\nwait 50\ntap Circle\nwait 100\n";

TEST_F(PathPadBrowserTest, TheBrowserEntersFoldersBelowAHandWrittenEntry) {
  char chosen[kPathSize] = "";
  RunScreenUnderScript(kPadThenSubfolder, [&] { CommandFileBrowser(chosen); });
  EXPECT_NE(PresentedTexts().find("Path: mass:/TITLES/SLES-1/|"), std::string::npos) << PresentedTexts();
  EXPECT_NE(PresentedTexts().find("GAME.ELF|"), std::string::npos) << PresentedTexts();
  EXPECT_STREQ(PathPad[10], "mass:/TITLES");  // the entry itself is left as written
}

TEST_F(PathPadBrowserTest, TheViewerEntersFoldersBelowAHandWrittenEntry) {
  RunScreenUnderScript(kPadThenSubfolder, CommandJpgViewer);
  EXPECT_NE(PresentedTexts().find("Jpg Viewer Path: mass:/TITLES/SLES-1/|"), std::string::npos) << PresentedTexts();
  EXPECT_NE(PresentedTexts().find("COVER.JPG|"), std::string::npos) << PresentedTexts();
}

}  // namespace
