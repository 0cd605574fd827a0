/*
 * Runs the pad from scripted presses and checks the entry it returns, the contents of PathPad
 * afterwards and the lines drawn. PathPad, swapKeys and the settings are shared state that a test
 * sets up before the pad runs. A choice is compared by address, because PathPadScreen returns the
 * entry itself and an empty entry is a valid choice. The closing tests take a stored entry through
 * the configuration text and check PathPadFolder without a screen.
 */
#include "main/browser/dialogs/path_pad.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "main/config/config_file.h"
#include "main/config/settings.h"
#include "tests/support/dialog_fixture.h"

namespace {

using Step = PadScript::Step;

struct PathPadTest : DialogFixture {
  // The presses must end with the accepting button or Triangle, since nothing else makes
  // PathPadScreen return.
  const char* Run(const char* current, std::initializer_list<uint16_t> presses) {
    PadScript::Start(PadScript::Presses(presses));
    return PathPadScreen(current);
  }
};

TEST_F(PathPadTest, KeysChooseEntriesAcrossLinesAndPages) {
  struct Case {
    std::vector<uint16_t> presses;
    int entry;  // -1: nothing chosen
  } cases[] = {
      {{kPadCircle}, 0},
      {{kPadUp, kPadCircle}, 9},                        // line 0 wraps to 9
      {{kPadUp, kPadDown, kPadCircle}, 0},              // and 9 to 0
      {{kPadR1, kPadUp, kPadCircle}, 19},               // page 1 stays page 1
      {{kPadL1, kPadCircle}, 20},                       // page 0 wraps to 2
      {{kPadR1, kPadR1, kPadR1, kPadCircle}, 0},        // page 2 wraps to 0
      {{kPadDown, kPadDown, kPadDown, kPadDown, kPadLeft, kPadCircle}, 0},  // 4 - 5 stops at 0
      {{kPadDown, kPadDown, kPadDown, kPadDown, kPadDown, kPadDown, kPadDown, kPadLeft, kPadCircle}, 2},
      {{kPadRight, kPadCircle}, 5},
      {{kPadDown, kPadRight, kPadCircle}, 6},
      {{kPadRight, kPadRight, kPadCircle}, 9},          // 5 + 5 stops at 9
      {{kPadDown, kPadTriangle}, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "case " << (&c - cases));
    PadScript::Start([&] {
      std::vector<Step> steps;
      for (uint16_t b : c.presses) steps.push_back({b, ""});
      return steps;
    }());
    const char* chosen = PathPadScreen("mc0:/");
    // Comparing addresses tells two empty entries apart, and an empty entry from leaving with
    // nullptr.
    EXPECT_EQ(chosen, c.entry < 0 ? nullptr : PathPad[c.entry]);
    EXPECT_FALSE(PadScript::ranOut);
  }
}

TEST_F(PathPadTest, SquareStoresTheFolderAndCancelClearsIt) {
  std::snprintf(PathPad[1], kPathSize, "mass:OLD/");
  // Store in entry 12, clear entry 1, then choose entry 12.
  const char* chosen = Run("mc1:/SAVES/", {kPadR1, kPadDown, kPadDown, kPadSquare, kPadL1, kPadUp,
                                           kPadUp, kPadUp, kPadUp, kPadUp, kPadUp, kPadUp, kPadUp,
                                           kPadUp, kPadUp, kPadUp, kPadCross, kPadR1, kPadCircle});
  ASSERT_EQ(chosen, PathPad[11]);
  EXPECT_STREQ(PathPad[12], "mc1:/SAVES/");
  EXPECT_STREQ(PathPad[1], "");
  EXPECT_STREQ(chosen, "");  // an empty entry can be chosen
  // Swapped keys: Cross chooses, Circle clears.
  swapKeys = 1;
  std::snprintf(PathPad[0], kPathSize, "hdd0:/+APPS/");
  // Circle clears entry 0 and the pad stays open; Cross then returns that same entry, now empty.
  EXPECT_EQ(Run("x", {kPadCircle, kPadCross}), PathPad[0]);
  EXPECT_STREQ(PathPad[0], "");
}

// Entry 0 holds a path and entry 1 is empty, so a clear or store that got through the lock would
// show in one of them.
TEST_F(PathPadTest, LockedPadCanOnlyBeUsed) {
  CurrentSettings().PathPad_Lock = 1;
  std::snprintf(PathPad[0], kPathSize, "mc0:/APPS/");
  FreshScreen();
  EXPECT_EQ(Run("mass:NEW/", {kPadSquare, kPadCross, kPadDown, kPadSquare, kPadCircle}), PathPad[1]);
  EXPECT_STREQ(PathPad[0], "mc0:/APPS/");
  EXPECT_STREQ(PathPad[1], "");
  // The locked help line names only the actions that still work.
  EXPECT_NE(FindText(PadScript::logs.at(0), "\xFF" "0:Use \xFF" "3:Back L1/R1:Page left/right"), nullptr);

  CurrentSettings().PathPad_Lock = 0;
  FreshScreen();
  EXPECT_EQ(Run("", {kPadTriangle}), nullptr);
  const DrawLogEntry* help =
      FindText(PadScript::logs.at(0), "\xFF" "0:Use \xFF" "1:Clear \xFF" "2:Set \xFF" "3:Back L1/R1:Page left/right");
  ASSERT_NE(help, nullptr);
  EXPECT_EQ((std::array<int, 2>{help->x1, help->y1}), (std::array<int, 2>{16, 417}));
}

TEST_F(PathPadTest, LinesShowSixtyFourCharactersAndKeepTheWholePath) {
  // 1105 characters, more than an entry can hold.
  const std::string longPath = "mass:" + std::string(1100, 'd');
  std::snprintf(PathPad[15], kPathSize, "mc0:/BOOT/");
  FreshScreen();
  // Store the long folder in entry 13 and choose it.
  const char* chosen = Run(longPath.c_str(), {kPadR1, kPadDown, kPadDown, kPadDown, kPadSquare, kPadCircle});
  ASSERT_EQ(chosen, PathPad[13]);
  // An entry has kPathSize = 1025 bytes, so 1024 characters remain beside the terminating NUL.
  EXPECT_EQ(std::string(chosen), longPath.substr(0, 1024));
  // The box (560 x 176 centred), the page's lines and the selected one highlighted.
  const auto& log = PadScript::logs.at(PadScript::logs.size() - 1);
  // (640 - 560) / 2 = 40 and (448 - 176) / 2 = 136.
  EXPECT_TRUE(HasFill(log, {40, 136, 600, 312}, kBackgroundColour));
  const DrawLogEntry* stored = FindText(log, "13=" + longPath.substr(0, 64));
  ASSERT_NE(stored, nullptr);
  // Text starts 8 pixels inside the box, at (48, 144), and entry 13 is three lines of 16 further
  // down.
  EXPECT_EQ((std::array<int, 3>{stored->x1, stored->y1, static_cast<int>(stored->colour)}),
            (std::array<int, 3>{48, 144 + 3 * 16, static_cast<int>(kHighlightColour)}));
  const DrawLogEntry* other = FindText(log, "15=mc0:/BOOT/");
  ASSERT_NE(other, nullptr);
  EXPECT_EQ((std::array<int, 3>{other->x1, other->y1, static_cast<int>(other->colour)}),
            (std::array<int, 3>{48, 144 + 5 * 16, static_cast<int>(kTextColour)}));
  // The first and last entries of page 1 show that the whole page is drawn.
  EXPECT_NE(FindText(log, "10="), nullptr);
  EXPECT_NE(FindText(log, "19="), nullptr);
}

TEST_F(PathPadTest, StoredEntriesAreSavedAndReadBackWithTheSettings) {
  EXPECT_EQ(Run("mc0:/SAVES/", {kPadR1, kPadR1, kPadUp, kPadSquare, kPadTriangle}), nullptr);
  std::string text = FormatConfigText();
  // Emptying the entry first means the path found later can only have come from the formatted
  // text.
  ResetSettings();
  EXPECT_STREQ(PathPad[29], "");
  ASSERT_TRUE(ParseConfigText(text.data()));
  EXPECT_STREQ(PathPad[29], "mc0:/SAVES/");
}

// No fixture is needed, as PathPadFolder works on its arguments alone.
TEST(PathPadFolder, AnEntryIsUsedAsAFolderWithItsSlash) {
  // 1024 characters fill a path completely; the case one character shorter still has room for the
  // '/'.
  const std::string longest(1024, 'p');
  const struct {
    std::string entry, folder;
  } cases[] = {
      {"mass:/TITLES", "mass:/TITLES/"},  // written by hand
      {"mass:/TITLES/", "mass:/TITLES/"},
      {"mc0:", "mc0:/"},
      {"hdd0:/+OPL/DVD", "hdd0:/+OPL/DVD/"},
      {"", ""},                // the device list
      {longest, longest},      // no room for one more character
      {longest.substr(1), longest.substr(1) + "/"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.entry.substr(0, 20));
    char folder[kPathSize];
    PathPadFolder(c.entry.c_str(), folder);
    EXPECT_EQ(std::string(folder), c.folder);
  }
}

}  // namespace
