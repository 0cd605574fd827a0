// Folder moves and the names the viewer's lists show, worked out by hand.
#include "main/viewer/viewer_folder.h"

#include <gtest/gtest.h>

namespace {

TEST(ViewerFolderTest, EnteringAndLeavingFolders) {
  std::string left;
  EXPECT_EQ(ChildFolder("", "mass:"), "mass:/");
  EXPECT_EQ(ChildFolder("mass:/", "PICS"), "mass:/PICS/");
  EXPECT_EQ(ChildFolder("mass:/PICS/", ".."), "mass:/");
  EXPECT_EQ(ParentFolder("hdd0:/PP.PHOTOS/2026/", &left), "hdd0:/PP.PHOTOS/");
  EXPECT_EQ(left, "2026");
  EXPECT_EQ(ParentFolder("mass:/", &left), "");  // a device's top: the device list
  EXPECT_EQ(left, "mass:");
}

TEST(ViewerFolderTest, ListNamesAndCaptions) {
  const std::string name81(81, 'n'), name82(82, 'n');
  EXPECT_EQ(TextListName(name81, false), name81);
  EXPECT_EQ(TextListName(name82, false), std::string(80, 'n') + "~");
  EXPECT_EQ(TextListName(name81, true), std::string(79, 'n') + "~/");  // folders: 80
  EXPECT_EQ(TextListName("..", true), "..");
  EXPECT_EQ(TextListName("PICS", true), "PICS/");
  EXPECT_EQ(ThumbnailCaption("SHORT.JPG", false, 0), "SHORT.JPG");
  EXPECT_EQ(ThumbnailCaption("HOLIDAY01.JPG", false, 0), "HOLIDAY...");
  // On the cursor row a 10-character window moves every 16 passes and starts over.
  EXPECT_EQ(ThumbnailCaption("HOLIDAY01.JPG", true, 0), "HOLIDAY01.");
  EXPECT_EQ(ThumbnailCaption("HOLIDAY01.JPG", true, 16), "OLIDAY01.J");
  EXPECT_EQ(ThumbnailCaption("HOLIDAY01.JPG", true, 3 * 16), "IDAY01.JPG");
  EXPECT_EQ(ThumbnailCaption("HOLIDAY01.JPG", true, 4 * 16), "HOLIDAY01.");
}

}  // namespace
