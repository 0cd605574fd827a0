// What a choice returns when the full path of the chosen file reaches the longest path.
#include "main/browser/screen/browser_keys.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "main/browser/screen/browse_for_path.h"
#include "main/browser/listing/file_list.h"
#include "main/config/settings.h"
#include "main/display/ui_strings.h"
#include "main/startup/input.h"

namespace {

struct BrowserKeysTest : ::testing::Test {
  std::vector<FileEntry> list = std::vector<FileEntry>(2);
  BrowserState state;
  char result[kPathSize] = "";

  void SetUp() override {
    ResetSettings();
    ResetUiStrings();
    ResetListingState();
    state.list = list.data();
    std::snprintf(list[0].name, sizeof list[0].name, "..");
    list[0].stats.AttrFile = 0x8427;
    list[1].stats.AttrFile = 0x8497;
    state.count = 2;
    state.cursor = 1;
    // A folder path of 1015 characters: "mass:/" + 1008 "D" + "/".
    std::snprintf(state.path, sizeof state.path, "mass:/%s/", std::string(1008, 'D').c_str());
  }
  void Name(const std::string& name) { std::snprintf(list[1].name, sizeof list[1].name, "%s", name.c_str()); }
};

TEST_F(BrowserKeysTest, AFileWhosePathDoesNotFitIsNotChosen) {
  ASSERT_EQ(std::string(state.path).size(), 1015u);
  // 1015 + 9 = 1024 characters: the longest path, chosen whole.
  Name("PPPPPPPPP");
  state.mode = kBrowseAnyFile;
  ChooseFile(state, list[1], false, result);
  EXPECT_TRUE(state.leave);
  EXPECT_EQ(std::string(result), std::string(state.path) + "PPPPPPPPP");

  // One character more: cut to 1024 it would name the file above; nothing is chosen and
  // the message line says so. The same for Start in the save chooser.
  const std::string longer = "PPPPPPPPP.txt";
  for (int mode : {kBrowseAnyFile, kBrowseFileManager, kBrowseSkinCnfSave}) {
    SCOPED_TRACE(mode);
    Name(longer);
    state.mode = mode;
    state.leave = false;
    state.showingResult = false;
    result[0] = '\0';
    if (mode == kBrowseSkinCnfSave) HandleBrowserKeys(state, kButtonStart, result);
    else ChooseFile(state, list[1], false, result);
    EXPECT_FALSE(state.leave);
    EXPECT_STREQ(result, "");
    EXPECT_TRUE(state.showingResult);
    EXPECT_EQ(std::string(state.message), longer + " is Not Found.");
  }
}

TEST_F(BrowserKeysTest, StartInTheSaveChoosers) {
  std::snprintf(state.path, sizeof state.path, "mc0:/SAVES/");
  Name("SKIN.CNF");
  struct Case {
    int mode;
    int cursor;
    bool leaves;
    int result;
    const char* path;
  } cases[] = {
      {kBrowseSaveTarget, 1, true, 0, "mc0:/SAVES/"},           // the folder, whatever is highlighted
      {kBrowseSkinCnfSave, 1, true, 1, "mc0:/SAVES/SKIN.CNF"},  // a file: its full path
      {kBrowseSkinCnfSave, 0, true, 0, "mc0:/SAVES/"},          // a folder (".."): the current folder
      {kBrowseFileManager, 1, false, -1, ""},                    // Start means nothing elsewhere
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    state.mode = c.mode;
    state.cursor = c.cursor;
    state.leave = false;
    state.result = -1;
    result[0] = '\0';
    HandleBrowserKeys(state, kButtonStart, result);
    EXPECT_EQ(state.leave, c.leaves);
    EXPECT_EQ(state.result, c.result);
    EXPECT_STREQ(result, c.path);
  }
}

}  // namespace
