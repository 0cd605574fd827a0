// The picture viewer on the console model: a folder of small pictures made in the test
// on mass:, listed by the browser's own lister (behind a device list of mass: alone),
// shown as thumbnails, viewed, turned, zoomed and played as a slide show; checked as
// pixels and draw-log entries of the presented frames.
#include "main/viewer/picture_viewer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "main/browser/screen/browse_for_path.h"
#include "main/browser/listing/file_list.h"
#include "main/config/settings.h"
#include "tests/support/display_fixture.h"
#include "tests/support/jpeg_maker.h"
#include "tests/support/screen_script.h"

namespace {

void AddEntry(FileEntry* list, int* count, const std::string& name, bool folder) {
  FileEntry& e = list[(*count)++];
  std::memset(&e, 0, sizeof e);
  std::snprintf(e.name, sizeof e.name, "%s", name.c_str());
  e.stats.AttrFile = folder ? kAttrFolder : kAttrFile;
}

// "" lists the one device mass: (the device list is the browser's own); a folder is
// listed by the browser's real lister in the viewer's mode.
int ListForTest(const char* folder, FileEntry* list) {
  int count = 0;
  if (folder[0] == '\0') {
    AddEntry(list, &count, "mass:", true);
    return count;
  }
  return BuildFileList(folder, ModeFilter(kBrowseViewerJpg), list, kBrowseViewerJpg);
}

uint32_t LeftRedRightBlue(int x, int) { return x < 100 ? 0xFF0000 : 0x0000FF; }

struct PictureViewerTest : DisplayFixture {
  void SetUp() override {
    DisplayFixture::SetUp();
    StartUsbStorage();
    ASSERT_EQ(SetupPads(), 1);
    CurrentSettings().JpgView_Timer = 2;
    CurrentSettings().JpgView_Trans = 1;  // Off
    CurrentSettings().JpgView_Full = 0;
    Write("mass/PICS/A.JPG", MakeJpeg(200, 100, LeftRedRightBlue));
    Write("mass/PICS/B.JPG", MakeJpeg(100, 200, [](int, int y) { return y < 100 ? 0x00FF00u : 0xFFFFFFu; }));
    Write("mass/PICS/BAD.JPG", "not a picture at all");
  }
  bool RunViewer(const std::string& script) {
    return RunScreenUnderScript(script, [] { PictureViewer(ListForTest); });
  }
  static bool Near(uint32_t pixel, uint32_t colour) {
    for (int shift = 0; shift < 24; shift += 8)
      if (std::abs(static_cast<int>((pixel >> shift) & 0xFF) - static_cast<int>((colour >> shift) & 0xFF)) > 40)
        return false;
    return true;
  }
  static std::string Texts() {
    std::string all;
    for (const auto& e : GsPresentedLog())
      if (e.kind == DrawLogEntry::Kind::Text) all += e.bytes + "|";
    return all;
  }
};

// From the device list into mass:/PICS/: OK on mass:, Down to PICS, OK.
constexpr const char kIntoPics[] = "wait 50\ntap Circle\nwait 50\ntap Down\nwait 50\ntap Circle\nwait 50\n";
constexpr uint32_t kRed = 0x0000FF, kBlue = 0xFF0000;  // shown pixels: red in the low byte

TEST_F(PictureViewerTest, ThumbnailsOfAFolder) {
  RunViewer(std::string(kIntoPics) + "tap Square\nwait 100\n");
  EXPECT_NE(Texts().find("Jpg Viewer Path: mass:/PICS/|"), std::string::npos) << Texts();
  // Row 1 (A.JPG) holds its thumbnail inside the frame at x 40, y 56 + 15 + 86.
  const int y = 56 + 15 + 86;
  EXPECT_TRUE(Near(Pixel(50, y + 27), kRed)) << std::hex << Pixel(50, y + 27);
  EXPECT_TRUE(Near(Pixel(100, y + 27), kBlue)) << std::hex << Pixel(100, y + 27);
  // Row 3 (BAD.JPG) and row 0 ("..") show the folder icon instead.
  int icons = 0;
  for (const auto& e : GsPresentedLog())
    if (e.kind == DrawLogEntry::Kind::Texture && e.x2 - e.x1 == 32 && e.y2 - e.y1 == 35) ++icons;
  EXPECT_EQ(icons, 2);
  EXPECT_NE(Texts().find("BAD.JPG|"), std::string::npos) << Texts();
}

TEST_F(PictureViewerTest, ViewTurnsAndZoomsThePicture) {
  // Down to A.JPG, OK: fitted inside the frame (aspect 2 + 0.0952: 608 x 290 from y 86).
  const std::string view = std::string(kIntoPics) + "tap Down\nwait 50\ntap Circle\nwait 300\n";
  RunViewer(view);
  EXPECT_TRUE(Near(Pixel(100, 230), kRed)) << std::hex << Pixel(100, 230);
  EXPECT_TRUE(Near(Pixel(540, 230), kBlue));
  EXPECT_NE(Texts().find("Jpg Viewer  Picture: A.JPG  Size: 200*100 |"), std::string::npos) << Texts();
  // Up turns it clockwise: the left half is on top; the size reads 100*200.
  RunViewer(view + "tap Up\nwait 800\n");
  EXPECT_TRUE(Near(Pixel(320, 100), kRed)) << std::hex << Pixel(320, 100);
  EXPECT_TRUE(Near(Pixel(320, 380), kBlue)) << std::hex << Pixel(320, 380);
  EXPECT_FALSE(Near(Pixel(150, 230), kRed));  // narrow now: the sides are margins
  EXPECT_NE(Texts().find("Size: 100*200 |"), std::string::npos) << Texts();
  // Down twice from there: a half turn, red on the right.
  RunViewer(view + "tap Down\nwait 800\ntap Down\nwait 800\n");
  EXPECT_TRUE(Near(Pixel(100, 230), kBlue)) << std::hex << Pixel(100, 230);
  EXPECT_TRUE(Near(Pixel(540, 230), kRed));
  // Zoomed in fully and panned right, only blue shows; panned left, only red.
  RunViewer(view + "stick 128 128 128 0\nwait 4000\nstick 255 128 128 128\nwait 3000\nstick 128 128 128 128\nwait 100\n");
  EXPECT_TRUE(Near(Pixel(100, 230), kBlue)) << std::hex << Pixel(100, 230);
  EXPECT_TRUE(Near(Pixel(540, 230), kBlue));
  RunViewer(view + "stick 128 128 128 0\nwait 4000\nstick 0 128 128 128\nwait 3000\nstick 128 128 128 128\nwait 100\n");
  EXPECT_TRUE(Near(Pixel(100, 230), kRed)) << std::hex << Pixel(100, 230);
  EXPECT_TRUE(Near(Pixel(540, 230), kRed));
}

TEST_F(PictureViewerTest, SlideShowTimingAndLeaving) {
  // Start: ".." is skipped, A shows for 2 s, then B, BAD is skipped, and A again.
  RunViewer(std::string(kIntoPics) + "tap Start\nwait 1300\n");
  EXPECT_NE(Texts().find("Picture: A.JPG"), std::string::npos) << Texts();
  EXPECT_NE(Texts().find("Timer: 1 sec  Transition: Off|"), std::string::npos) << Texts();
  RunViewer(std::string(kIntoPics) + "tap Start\nwait 3000\n");
  EXPECT_NE(Texts().find("Picture: B.JPG"), std::string::npos) << Texts();
  RunViewer(std::string(kIntoPics) + "tap Start\nwait 5000\n");
  EXPECT_NE(Texts().find("Picture: A.JPG"), std::string::npos) << Texts();
  // Triangle ends the show, Select leaves the viewer; R1 twice raised the timer.
  EXPECT_TRUE(RunViewer(std::string(kIntoPics) + "tap R1\nwait 50\ntap R1\nwait 50\ntap Start\nwait 500\n"
                        "tap Triangle\nwait 200\ntap Select\nwait 100\n"));
  EXPECT_EQ(CurrentSettings().JpgView_Timer, 4);
}

TEST_F(PictureViewerTest, FadeStartsBlackAndBrightens) {
  CurrentSettings().JpgView_Trans = 3;
  const auto level = [] {
    for (const auto& e : GsPresentedLog())
      if (e.kind == DrawLogEntry::Kind::Texture && e.x2 - e.x1 > 100) return static_cast<int>(e.colour & 0xFF);
    return -1;
  };
  RunViewer(std::string(kIntoPics) + "tap Down\nwait 50\ntap Circle\nwait 20\n");
  EXPECT_GE(level(), 0);
  EXPECT_LT(level(), 20);  // the first steps are nearly black
  RunViewer(std::string(kIntoPics) + "tap Down\nwait 50\ntap Circle\nwait 800\n");
  EXPECT_GT(level(), 20);
  EXPECT_LT(level(), 128);
  RunViewer(std::string(kIntoPics) + "tap Down\nwait 50\ntap Circle\nwait 2500\n");
  EXPECT_EQ(level(), 128);
}

TEST_F(PictureViewerTest, AFolderWhereNothingLoadsEndsTheShow) {
  Write("mass/EMPTY/X.JPG", "broken");
  Write("mass/EMPTY/Y.JPG", "broken too");
  // Into EMPTY (third entry of mass:/: "..", EMPTY, PICS), Start: the show ends after one
  // pass and the list is back; OK on X.JPG does not cycle forever either.
  EXPECT_TRUE(RunViewer("wait 50\ntap Circle\nwait 50\ntap Down\nwait 50\ntap Circle\nwait 50\n"
                        "tap Start\nwait 200\ntap Down\nwait 50\ntap Circle\nwait 200\ntap Select\nwait 100\n"));
  EXPECT_NE(Texts().find("Jpg Viewer Path: mass:/EMPTY/|"), std::string::npos) << Texts();
}

}  // namespace
