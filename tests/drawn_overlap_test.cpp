// Nothing a screen draws lies on top of something else it draws: the browser's icons,
// names, details and scroll bar, and the on-screen keyboard's text, grid, OK and
// CANCEL and its marker. The draw log gives the positions; the glyph bitmaps give the
// ink each drawing really puts there.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "main/browser/screen/browser_state.h"
#include "main/browser/dialogs/dialogs.h"
#include "main/config/settings.h"
#include "main/launch/command_screens.h"
#include "main/platform/libkbd.h"
#include "tests/support/display_fixture.h"
#include "tests/support/ink_boxes.h"
#include "tests/support/screen_script.h"

namespace {

struct DrawnOverlapTest : DisplayFixture {
  void SetUp() override {
    DisplayFixture::SetUp();
    StartUsbStorage();
    ASSERT_EQ(SetupPads(), 1);
    lastBrowsedPath[0] = '\0';
  }
  static std::string Listed(const std::vector<std::string>& lines) {
    std::string all;
    for (const std::string& line : lines) all += line + "\n";
    return all;
  }
};

TEST_F(DrawnOverlapTest, BrowserLinesDrawNothingOverEachOther) {
  // A folder, a program, a plain file, names longer than either column holds, and
  // enough entries for the scroll bar; two of them marked.
  Write("mass/SAVES/KEEP", "");
  Write("mass/" + std::string(100, 'W') + "/KEEP", "");
  Write("mass/APP.ELF", "x");
  Write("mass/" + std::string(120, 'M') + ".TXT", "x");
  for (int i = 0; i < 30; ++i) Write("mass/F" + std::to_string(100 + i) + ".TXT", "x");
  char chosen[1025] = "";
  const auto browser = [&] { CommandFileBrowser(chosen); };
  // The device list: mass: is the fifth entry. Cross marks an entry and moves down.
  const std::string intoMass = "wait 50\ntap Down\nwait 50\ntap Down\nwait 50\ntap Down\nwait 50\ntap Down\nwait 50\n"
                               "tap Circle\nwait 100\ntap Down\nwait 50\ntap Cross\nwait 50\ntap Cross\nwait 50\n";
  const struct {
    const char* name;
    std::string script;
    bool icons;
  } cases[] = {
      {"names and details", intoMass, true},
      {"names alone", intoMass + "tap L1\nwait 100\ntap Circle\nwait 100\ntap Triangle\nwait 100\n", true},
      {"the device list", "wait 100\n", true},
      {"no icons: marks as *", intoMass, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    CurrentSettings().FB_NoIcons = c.icons ? 0 : 1;
    RunScreenUnderScript(c.script, browser);
    const std::vector<InkBox> boxes = InkBoxes(GsPresentedLog());
    ASSERT_GT(boxes.size(), 20u);
    int icons = 0;
    for (const DrawLogEntry& e : GsPresentedLog()) icons += e.kind == DrawLogEntry::Kind::Glyph && e.code >= 284;
    EXPECT_EQ(icons > 10, c.icons);
    if (!c.icons) {
      EXPECT_NE(DisplayFixture::FindText(GsPresentedLog(), "*"), nullptr);
    }
    EXPECT_EQ(Listed(InkOverlaps(boxes)), "");
  }
}

TEST_F(DrawnOverlapTest, OnScreenKeyboardRowsKeepApart) {
  // The grid cursor on a character, on OK and on CANCEL (the marker moves with it).
  const struct {
    const char* name;
    std::string script;
  } cases[] = {
      {"grid", "wait 100\n"},
      {"OK", "wait 50\ntap Start\nwait 100\n"},
      {"CANCEL", "wait 50\ntap Start\nwait 50\ntap Right\nwait 100\n"},
      {"last row", "wait 50\ntap Up\nwait 50\ntap Up\nwait 100\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    RunScreenUnderScript(c.script, [] {
      char text[40] = "BOOT.ELF";
      TextInput(text, 36);
    });
    // Only what the keyboard drew: the entries after its panel's fill (278 wide).
    const std::vector<DrawLogEntry>& log = GsPresentedLog();
    size_t panel = log.size();
    for (size_t i = 0; i < log.size(); ++i)
      if (log[i].kind == DrawLogEntry::Kind::Fill && log[i].x2 - log[i].x1 == 278) panel = i;
    ASSERT_LT(panel, log.size());
    const std::vector<InkBox> boxes = InkBoxes(std::vector<DrawLogEntry>(log.begin() + panel, log.end()));
    ASSERT_GT(boxes.size(), 90u);
    EXPECT_EQ(Listed(InkOverlaps(boxes)), "");
    // OK and CANCEL stand clearly apart from the grid's last row: further below it than
    // the grid's rows are from each other.
    const auto inkOf = [&](const std::string& bytes) {
      for (const InkBox& b : boxes)
        if (b.what.rfind("\"" + bytes + "\"", 0) == 0) return b;
      ADD_FAILURE() << bytes << " not drawn";
      return InkBox{0, 0, 0, 0, ""};
    };
    EXPECT_GE(inkOf("OK").y1 - inkOf("!").y2, 8);
    EXPECT_GE(inkOf("CANCEL").y1 - inkOf("_").y2, 8);
  }
}

}  // namespace
