// Which browser-menu items are offered: the enabling rules in their order.
#include "main/browser/screen/browser_menu.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "main/browser/listing/file_list.h"
#include "main/config/settings.h"
#include "main/display/ui_strings.h"

namespace {

struct BrowserMenuTest : ::testing::Test {
  std::vector<FileEntry> list = std::vector<FileEntry>(4);
  BrowserState state;

  void SetUp() override {
    ResetSettings();
    ResetUiStrings();
    ResetListingState();
    clipboard.count = 0;
    clipboard.sourcePath[0] = '\0';
    state.list = list.data();
    Put(0, "..", true);
    Put(1, "SAVES", true);
    Put(2, "CARD.BIN", false);
    state.count = 3;
  }
  void TearDown() override { clipboard.count = 0; }
  void Put(int at, const char* name, bool folder) {
    FileEntry& e = list[at];
    e = FileEntry{};
    std::snprintf(e.name, sizeof e.name, "%s", name);
    e.stats.AttrFile = folder ? 0x8427 : 0x8497;
  }
  // The enabled items as letters: C copy, X cut, P paste, m mcPaste, p psuPaste, D delete,
  // R rename, N new dir, I new icon, 0/1 mount, S get size.
  std::string Enabled(const char* path, int cursor) {
    std::snprintf(state.path, sizeof state.path, "%s", path);
    state.cursor = cursor;
    bool enabled[kMenuItemCount];
    BrowserMenuEnabling(state, enabled);
    std::string letters;
    for (int item = 0; item < kMenuItemCount; ++item)
      if (enabled[item]) letters += "CXPmpDRNI01S"[item];
    return letters;
  }
};

TEST_F(BrowserMenuTest, RulesByFolderAndEntry) {
  struct Case {
    const char* path;
    int cursor;
    const char* enabled;
  } cases[] = {
      {"", 0, ""},                        // the device list
      {"hdd0:/", 1, ""},                  // the partition list
      {"mc0:/", 1, "CXDRNIS"},            // a folder on a card: no mounting
      {"mc0:/", 2, "CXDRNIS"},            // a file on a card: no mounting either
      {"mc0:/", 0, "NI"},                 // on "..": no copy, cut, delete, rename, size
      {"mass:/", 2, "CXDNI01S"},          // USB mass: no rename
      {"hdd0:/+APPS/", 2, "CXDRNI01S"},   // a file in a partition can be mounted
      {"vmc0:/", 2, "CXDRNIS"},           // inside a card image
      {"cdfs:/", 2, "C01S"},              // read-only
      {"host:/", 2, "C01S"},              // host writing off
  };
  for (const Case& c : cases) EXPECT_EQ(Enabled(c.path, c.cursor), c.enabled) << c.path << " " << c.cursor;
  CurrentSettings().NET_HOSTwrite = 1;
  EXPECT_EQ(Enabled("host:/", 2), "CXDRNI01S");
  listing.hostProgramList = true;  // the program list is read-only
  EXPECT_EQ(Enabled("host:/", 2), "C01S");
}

TEST_F(BrowserMenuTest, MarksAndClipboard) {
  state.markCount = 1;
  EXPECT_EQ(Enabled("mc0:/", 0), "CXDNIS");  // marks: no rename, and ".." does not matter
  state.markCount = 0;
  clipboard.count = 1;
  std::snprintf(clipboard.sourcePath, sizeof clipboard.sourcePath, "mc0:/");
  // From a card to a USB folder: both archive pastes; card to card: neither.
  EXPECT_EQ(Enabled("mass:/SAVES/", 1), "CXPmpDNIS");
  EXPECT_EQ(Enabled("mc1:/", 1), "CXPDRNIS");
  EXPECT_EQ(Enabled("vmc1:/", 1), "CXPDRNIS");
  std::snprintf(clipboard.sourcePath, sizeof clipboard.sourcePath, "host:/");
  EXPECT_EQ(Enabled("vmc1:/", 1), "CXPmpDRNIS");
  EXPECT_EQ(Enabled("cdfs:/", 1), "CS");  // read-only: no pasting at all
}

TEST_F(BrowserMenuTest, ItemTexts) {
  char text[64];
  const char* expected[kMenuItemCount] = {"Copy",     "Cut",         "Paste",       "mcPaste",
                                          "psuPaste", "Delete",      "Rename",      "New Dir",
                                          "New Icon", "Mount vmc0:", "Mount vmc1:", "Get Size"};
  for (int item = 0; item < kMenuItemCount; ++item) {
    BrowserMenuItemText(item, text, sizeof text);
    EXPECT_STREQ(text, expected[item]);
  }
}

}  // namespace
