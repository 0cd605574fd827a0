// The browser as a user meets it: kestrel runs headless in its own process with an input
// script, from the main menu's Circle entry (the file manager) to a program on each kind
// of device; the checks read the draw logs the script writes and what the run reported.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <sstream>
#include <string>

#include "console/console_model.h"
#include "iop/cardimg/card_bytes.h"
#include "iop/cardimg/card_file.h"
#include "iop/cardimg/card_ops.h"
#include "iop/cardimg/format.h"
#include "iop/cardimg/memory_image_test.h"
#include "iop/platform/iomanx.h"
#include "main/platform/fileio.h"
#include "main/platform/filexio.h"
#include "main/platform/libmc.h"
#include "main/startup/modules.h"
#include "tests/support/elf_builder.h"
#include "tests/support/iso_image.h"
#include "tests/support/headless_box.h"
#include "tests/support/temp_folder.h"

namespace {

using BrowserConsoleTest = HeadlessBoxTest;

TEST_F(BrowserConsoleTest, ProgramOnAMemoryCard) {
  Prepare([] {
    ASSERT_EQ(fioMkdir("mc0:/BOOT"), 0);
    WriteFile("mc0:/BOOT/X.ELF", ElfBuilder::Simple("X").Build());
    WriteFile("mc0:/BOOT/README.TXT", "text");
  });
  Run("wait 300\n" + Taps({"Circle"}) + "log root.log\n" + Taps({"Circle", "Down"}) + "log card.log\n" +
      Taps({"Circle"}) + "log boot.log\n" + Taps({"Down", "Down", "Circle"}) + "log text.log\n" +
      Taps({"Up", "Circle"}) + "wait 200\n");
  // The device list, the cursor on mc0: in the cursor colour, the path line empty.
  EXPECT_TRUE(HasText(Log("root.log"), 31, 56, "mc0:/")) << Log("root.log");
  EXPECT_TRUE(HasText(Log("root.log"), 31, 56 + 16 * 6, "MISC/")) << Log("root.log");
  EXPECT_TRUE(HasText(Log("root.log"), 16, 32, "Path: ")) << Log("root.log");
  EXPECT_TRUE(HasText(Log("card.log"), 16, 32, "Path: mc0:/")) << Log("card.log");
  EXPECT_TRUE(HasText(Log("boot.log"), 31, 72, "X.ELF")) << Log("boot.log");  // programs first
  EXPECT_TRUE(HasText(Log("boot.log"), 31, 88, "README.TXT")) << Log("boot.log");
  EXPECT_TRUE(HasText(Log("boot.log"), 16, 417, "\\xFF0:OK \\xFF3:Up \\xFF1:Mark \\xFF2:RevMark L1:Mode R1:Menu R2:PathPad Sel:Exit"))
      << Log("boot.log");
  // A text file is no program: the browser says so and stays.
  EXPECT_TRUE(HasText(Log("text.log"), 16, 32, "This file isn't an ELF.")) << Log("text.log");
  EXPECT_TRUE(Started("mc0:/BOOT/X.ELF")) << output;
}

TEST_F(BrowserConsoleTest, ProgramsOnMassHostDiscAndPartition) {
  const std::string program = ElfBuilder::Simple("P").Build();
  temp.Write("box/mass/GAMES/P.ELF", program);
  temp.Write("box/host/H.ELF", program);
  temp.Write("iso/SYSTEM.CNF", "BOOT2 = cdrom0:\\D.ELF;1\r\n");
  temp.Write("iso/D.ELF", program);
  ASSERT_TRUE(MakeIsoImage(temp / "iso", temp / "box/disc.iso"));
  Prepare([&] {
    LoadHddModules();
    ASSERT_EQ(iomanX_format("hdd0:", nullptr, nullptr, 0), 0);
    const int fd = iomanX_open("hdd0:+APPS,128M", FIO_O_RDWR | FIO_O_CREAT);
    ASSERT_GE(fd, 0);
    iomanX_close(fd);
    ASSERT_EQ(iomanX_format("pfs:", "hdd0:+APPS", nullptr, 0), 0);
    ASSERT_EQ(fileXioMount("pfs0:", "hdd0:+APPS", 0), 0);
    WriteFile("pfs0:/Z.ELF", program, true);
    fileXioUmount("pfs0:");
  });
  struct Case {
    const char* name;
    std::string keys;
    const char* started;
  } cases[] = {
      {"mass", Taps({"Down", "Down", "Down", "Down", "Circle", "Down", "Down", "Circle", "Down", "Circle"}),
       "mass:GAMES/P.ELF"},
      {"host", Taps({"Down", "Down", "Down", "Down", "Down", "Circle", "Down", "Circle"}), "host:H.ELF"},
      {"disc", Taps({"Down", "Down", "Down", "Circle", "Down", "Circle"}), "cdfs:/D.ELF"},
      // hdd0:/ lists __net, __system, __sysconf, __common, then +APPS.
      {"partition", Taps({"Down", "Down", "Circle", "Down", "Down", "Down", "Down", "Down", "Circle", "Down", "Circle"}),
       "hdd0:/+APPS/Z.ELF (as host:Z.ELF"},  // started through the host redirection of the partition
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    output.clear();
    Run("wait 300\n" + Taps({"Circle"}) + c.keys + "wait 300\n");
    EXPECT_TRUE(Started(c.started)) << output.substr(output.size() > 3000 ? output.size() - 3000 : 0);
  }
}

// A host file name may hold a line break: the browser does not hand it on as a path (it
// would split the configuration line it is saved in).
TEST_F(BrowserConsoleTest, ANameWithALineBreakIsNotChosen) {
  temp.Write("box/mass/A\nB.ELF", ElfBuilder::Simple("P").Build());
  Prepare([] {});
  // mass:/ lists "..", APPS, then the program.
  Run("wait 300\n" + Taps({"Circle", "Down", "Down", "Down", "Down", "Circle", "Down", "Down", "Circle"}) +
      "log chosen.log\n" + Taps({"Select"}) + "wait 200\n");
  EXPECT_TRUE(HasText(Log("chosen.log"), 16, 32, "Bogus Path")) << Log("chosen.log");
  EXPECT_FALSE(Started("mass:A\nB.ELF")) << output;
}

TEST_F(BrowserConsoleTest, CardImageMountedFromTheMenuAndDroppedWhenTheBrowserCloses) {
  Prepare([] {
    ASSERT_EQ(fioMkdir("mc0:/BOOT"), 0);
    WriteFile("mc0:/BOOT/V.ELF", ElfBuilder::Simple("V").Build());
  });
  std::filesystem::copy_file(temp / "box/mc0.ps2", temp / "box/mass/CARD.BIN");
  temp.Write("box/mass/APPS/KESTREL.CNF", "CNF_version = 3\r\nLK_Triangle_E1 = vmc0:/BOOT/V.ELF\r\n");
  // mass:/ holds APPS and CARD.BIN; the menu on the file starts on Copy, and Down goes
  // Cut, Delete, New Dir, New Icon, Mount vmc0:.
  const std::string toMenu = Taps({"Circle", "Down", "Down", "Down", "Down", "Circle", "Down", "Down", "R1"});
  Run("wait 300\n" + toMenu + "log menu.log\n" + Taps({"Down", "Down", "Down", "Down", "Down", "Circle"}) +
      "log mounted.log\n" + Taps({"Triangle"}) + "log root.log\n" + Taps({"Select"}) + "wait 200\n" +
      Taps({"Triangle"}) + "wait 200\nlog menu_after.log\n");
  const std::string menu = Log("menu.log");
  EXPECT_TRUE(HasText(menu, -1, 72, "Copy")) << menu;
  EXPECT_TRUE(HasText(menu, -1, 72 + 16 * 9, "Mount vmc0:")) << menu;
  EXPECT_TRUE(HasText(menu, 16, 417, "\\xFF0:OK \\xFF1:Cancel \\xFF3:Back")) << menu;
  EXPECT_TRUE(HasText(Log("mounted.log"), 16, 32, "Path: vmc0:/")) << Log("mounted.log");
  EXPECT_TRUE(HasText(Log("mounted.log"), 31, 72, "BOOT/")) << Log("mounted.log");
  EXPECT_NE(Log("mounted.log").find("MB free]\""), std::string::npos) << Log("mounted.log");  // the image's
  // The unit is in the device list while mounted, with the cursor on it after going up.
  EXPECT_TRUE(HasText(Log("root.log"), 31, 56 + 16 * 6, "vmc0:/")) << Log("root.log");
  // After the browser closed, the unit holds no image: the launch key finds nothing.
  EXPECT_TRUE(HasText(Log("menu_after.log"), 16, 32, "vmc0:/BOOT/V.ELF is Not Found.")) << Log("menu_after.log");

  // A program inside the image starts while the image is mounted.
  output.clear();
  Run("wait 300\n" + toMenu + Taps({"Down", "Down", "Down", "Down", "Down", "Circle", "Down", "Circle", "Down", "Circle"}) +
      "wait 300\n");
  EXPECT_TRUE(Started("vmc0:/BOOT/V.ELF")) << output;
}

TEST_F(BrowserConsoleTest, GoingUpRestoresTheCursorAndChooserFilters) {
  Prepare([] {
    ASSERT_EQ(fioMkdir("mc0:/A"), 0);
    ASSERT_EQ(fioMkdir("mc0:/SAVES"), 0);
    WriteFile("mc0:/X.CNF", "CNF_version = 3\r\n");
    WriteFile("mc0:/Y.TXT", "y");
  });
  // Into mc0:/SAVES/ and back: the cursor is on SAVES (row 2), in the cursor colour.
  Run("wait 300\n" + Taps({"Circle", "Circle", "Down", "Down", "Circle", "Triangle"}) + "log up.log\n" +
      Taps({"Triangle"}) + "log top.log\n" + Taps({"Triangle"}) + "log still.log\n" + Taps({"Select"}) +
      "wait 200\n");
  EXPECT_TRUE(HasText(Log("up.log"), 16, 32, "Path: mc0:/")) << Log("up.log");
  EXPECT_NE(Log("up.log").find("text 31 88 0x00000060 \"SAVES/\""), std::string::npos) << Log("up.log");
  EXPECT_NE(Log("top.log").find("text 31 56 0x00000060 \"mc0:/\""), std::string::npos) << Log("top.log");
  EXPECT_EQ(Log("still.log"), Log("top.log"));  // Triangle in the device list changes nothing

  // The configuration-file chooser (Set CNF_Path from the MISC list): only .CNF files,
  // Square shows all files and switches the help text.
  output.clear();
  Run("wait 300\n" + Taps({"Circle", "Up", "Down", "Down", "Down", "Down", "Down", "Down", "Circle"}) +
      "log misc.log\n" +
      Taps({"Down", "Down", "Down", "Down", "Down", "Down", "Down", "Down", "Down", "Down", "Down", "Circle"}) +
      "wait 200\n" + Taps({"Circle"}) + "log chooser.log\n" + Taps({"Square"}) + "log all.log\n" +
      Taps({"Cross"}) + "wait 200\n");
  EXPECT_TRUE(HasText(Log("misc.log"), 31, 56 + 16 * 11, "Set CNF_Path")) << Log("misc.log");
  const std::string chooser = Log("chooser.log");
  EXPECT_TRUE(HasText(chooser, 16, 417, "\\xFF0:OK \\xFF1:Cancel \\xFF3:Up \\xFF2:CNF->* R2:PathPad")) << chooser;
  EXPECT_TRUE(HasText(chooser, 31, -1, "X.CNF")) << chooser;
  EXPECT_FALSE(HasText(chooser, 31, -1, "Y.TXT")) << chooser;
  EXPECT_TRUE(HasText(Log("all.log"), 16, 417, "\\xFF0:OK \\xFF1:Cancel \\xFF3:Up \\xFF2:*->CNF R2:PathPad"))
      << Log("all.log");
  EXPECT_TRUE(HasText(Log("all.log"), 31, -1, "Y.TXT")) << Log("all.log");
}

// The file operations from the menu: a save copied from mc0: to USB storage, exported
// there as an archive by psuPaste, and the archive imported into mc1: by psuPaste.
TEST_F(BrowserConsoleTest, CopyExportAndImportASaveThroughTheMenu) {
  Prepare([] {
    ASSERT_EQ(fioMkdir("mc0:/SAVE01"), 0);
    WriteFile("mc0:/SAVE01/DATA", std::string(3000, 'd'));
  });
  // mc0:/ -> SAVE01 -> menu: Copy. Then mass:/ -> menu: the first item offered is Paste.
  Run("wait 300\n" + Taps({"Circle", "Circle", "Down", "R1", "Circle"}) + "log copied.log\n" +
      Taps({"Triangle", "Down", "Down", "Down", "Down", "Circle", "R1", "Circle"}) + "wait 300\nlog pasted.log\n" +
      Taps({"R1", "Down", "Down", "Circle"}) + "wait 300\nlog exported.log\n" +
      // Rows: .., APPS, SAVE01, SAVE01.psu: the archive is copied and pasted into mc1:/.
      Taps({"Down", "Down", "Down", "R1", "Circle", "Triangle", "Up", "Up", "Up", "Circle", "R1", "Down", "Down",
            "Circle"}) +
      "wait 300\nlog imported.log\n" + Taps({"Select"}) + "wait 200\n");
  EXPECT_TRUE(HasText(Log("copied.log"), -1, -1, "Copied to the Clipboard")) << Log("copied.log");
  EXPECT_TRUE(HasText(Log("pasted.log"), 31, -1, "SAVE01/")) << Log("pasted.log");
  EXPECT_TRUE(HasText(Log("exported.log"), 31, -1, "SAVE01.psu")) << Log("exported.log");
  EXPECT_EQ(temp.Read("box/mass/SAVE01/DATA"), std::string(3000, 'd'));
  const std::string archive = temp.Read("box/mass/SAVE01.psu");
  ASSERT_EQ(archive.size(), 4u * 512 + 3072);
  EXPECT_EQ(archive.substr(0x40, 7), std::string("SAVE01\0", 7));
  EXPECT_TRUE(HasText(Log("imported.log"), 31, -1, "SAVE01/")) << Log("imported.log");
  Prepare([] {
    const int fd = fioOpen("mc1:/SAVE01/DATA", FIO_O_RDONLY);
    ASSERT_GE(fd, 0);
    EXPECT_EQ(fioLseek(fd, 0, FIO_SEEK_END), 3000);
    fioClose(fd);
  });
}

TEST_F(BrowserConsoleTest, MarksOnlyInsideDeviceFolders) {
  Prepare([] {
    ASSERT_EQ(fioMkdir("mc0:/A"), 0);
    WriteFile("mc0:/X.TXT", "x");
    LoadHddModules();
    ASSERT_EQ(iomanX_format("hdd0:", nullptr, nullptr, 0), 0);
  });
  // mc0:/ lists "..", A, X.TXT. Cross on ".." only moves down; on A it marks A.
  Run("wait 300\n" + Taps({"Circle", "Circle", "Cross", "Cross"}) + "log marked.log\n" + Taps({"Square"}) +
      "log reversed.log\n" + Taps({"Triangle", "Down", "Down", "Circle", "Cross"}) + "log hdd.log\n" +
      Taps({"Select"}) + "wait 200\n");
  const std::string marked = Log("marked.log");
  EXPECT_NE(marked.find("glyph 17 72 0x00006060 286"), std::string::npos) << marked;  // A marked
  EXPECT_EQ(marked.find("glyph 17 56 0x00006060 286"), std::string::npos) << marked;  // ".." never
  EXPECT_NE(marked.find("text 31 88 0x00000060 \"X.TXT\""), std::string::npos) << marked;  // cursor on X.TXT
  const std::string reversed = Log("reversed.log");
  EXPECT_NE(reversed.find("glyph 17 72 0x00006060 284"), std::string::npos) << reversed;
  EXPECT_NE(reversed.find("glyph 17 88 0x00E0E0E0 290"), std::string::npos) << reversed;
  EXPECT_EQ(reversed.find("glyph 17 56 0x00006060 286"), std::string::npos) << reversed;
  // In the partition list the mark button moves the cursor without marking.
  const std::string hdd = Log("hdd.log");
  EXPECT_EQ(hdd.find(" 286"), std::string::npos) << hdd;
  EXPECT_NE(hdd.find("text 31 72 0x00000060"), std::string::npos) << hdd;
}

TEST_F(BrowserConsoleTest, SettingsScreenAndGameTitles) {
  std::string icon(964, '\0');
  icon.replace(0, 4, "PS2D");
  icon.replace(192, 9, "Save Game");
  Prepare([&] {
    ASSERT_EQ(fioMkdir("mc0:/BESAVE"), 0);
    WriteFile("mc0:/BESAVE/icon.sys", icon);
  });
  temp.Write("box/mass/APPS/DIRAD100.AVU", std::string(55016, '\0'));
  Run("wait 300\n" + Taps({"Circle", "Circle", "L1"}) + "log settings.log\n" + Taps({"Square"}) +
      "log chosen.log\n" + Taps({"Triangle"}) + "log titles.log\n" + Taps({"Select"}) + "wait 200\n");
  const std::string settings = Log("settings.log");
  for (const char* line : {"   Show Content as:", "--------------------", "\\xFF0 Filename", "\\xFF1 Filename + Details",
                           "\\xFF2 Game Title + Details", "   Sort Content by:", "\\xFF: No Sort", "\\xFF; Filename",
                           "\\xFF< Game Title", "\\xFF= Timestamp", "\\xFF3 Back to Browser"})
    EXPECT_TRUE(HasText(settings, -1, -1, line)) << line << "\n" << settings;
  // The box: 240 high, centred; the longest text (23 bytes) gives 23 * 8 + 56 = 240.
  EXPECT_NE(settings.find("fill 200 104 440 344"), std::string::npos) << settings;
  // Check marks on "Filename + Details" (line 3) and the "Filename" sort (line 9).
  EXPECT_NE(settings.find("glyph 216 160 0x00000000 267"), std::string::npos) << settings;
  EXPECT_NE(settings.find("glyph 216 256 0x00000000 267"), std::string::npos) << settings;
  EXPECT_NE(Log("chosen.log").find("glyph 216 176 0x00000000 267"), std::string::npos) << Log("chosen.log");
  // With the title font the lines are 18 high, text 2 pixels up; the save shows its title.
  const std::string titles = Log("titles.log");
  EXPECT_NE(titles.find("text 31 54 0x00000060 \"..\""), std::string::npos) << titles;
  EXPECT_EQ(titles.find("BESAVE"), std::string::npos) << titles;
}

TEST_F(BrowserConsoleTest, DamagedCardImagesGiveAClearResult) {
  temp.Write("box/mass/BAD.BIN", std::string(100, 'b'));
  std::string junk(8 * 1024 * 1024, '\0');
  for (size_t i = 0; i < junk.size(); ++i) junk[i] = static_cast<char>((i * 2654435761u) >> 13);
  temp.Write("box/mass/JUNK.BIN", junk);
  const std::string mount = Taps({"R1", "Down", "Down", "Down", "Down", "Down", "Circle"});
  Run("wait 300\n" + Taps({"Circle", "Down", "Down", "Down", "Down", "Circle", "Down", "Down"}) + mount +
      "log bad.log\n" + Taps({"Circle"}) + "log back.log\n" + Taps({"Down"}) + mount + "log junk.log\n" +
      Taps({"Select"}) + "wait 200\n");
  // Too short to hold a card's first page: the driver's code in a question box.
  EXPECT_TRUE(HasText(Log("bad.log"), -1, -1, "Result=-3")) << Log("bad.log");
  EXPECT_TRUE(HasText(Log("back.log"), 16, 32, "Path: mass:/")) << Log("back.log");
  // Garbage of a card's size mounts unformatted: its folder lists only "..".
  const std::string listed = Log("junk.log");
  EXPECT_TRUE(HasText(listed, 16, 32, "Path: vmc0:/")) << listed;
  EXPECT_TRUE(HasText(listed, 31, 56, "..")) << listed;
  EXPECT_EQ(listed.find("text 31 72 "), std::string::npos) << listed;
  EXPECT_NE(output.find("end of the input script"), std::string::npos) << output;

  // A card whose top folder's chain leads back to itself, holding ten files: the
  // listing ends, the browser goes on.
  MemoryImage image;
  image.bytes.assign(kImage8MiB, 0);
  CardImage card;
  ASSERT_EQ(CardMountImage(&card, MemoryIo(&image), kImage8MiB, true), 0);
  ASSERT_EQ(CardFormat(&card), 0);
  for (int i = 0; i < 10; ++i) {
    CardFile file;
    const std::string path = "/F" + std::to_string(i);
    ASSERT_EQ(CardOpenFile(&card, path.c_str(), FIO_O_WRONLY | FIO_O_CREAT, &file), 0);
  }
  // The FAT word of the top folder's first cluster (relative 0): page 9 * 2, word 0.
  CardPut32(image.bytes.data() + 18 * 512, 0x80000000u);
  temp.Write("box/mass/BAD.BIN", std::string(reinterpret_cast<const char*>(image.bytes.data()), image.bytes.size()));
  output.clear();
  Run("wait 300\n" + Taps({"Circle", "Down", "Down", "Down", "Down", "Circle", "Down", "Down"}) + mount +
      "log loop.log\n" + Taps({"Down", "Down", "Down", "Select"}) + "wait 200\n");
  const std::string looped = Log("loop.log");
  EXPECT_TRUE(HasText(looped, 16, 32, "Path: vmc0:/")) << looped;
  EXPECT_EQ(looped.find("\"F0\""), looped.rfind("\"F0\"")) << "no entry is listed twice\n" << looped;
  EXPECT_NE(output.find("end of the input script"), std::string::npos) << output;
}

// An image whose full path is longer than a path can be is not mounted: cut to the
// longest path it would name another file, here a card image that the start of its name
// names.
TEST_F(BrowserConsoleTest, AnImageWhosePathDoesNotFitIsNotMounted) {
  Prepare([] {});  // the console folder with its memory cards
  // mass:/ + four folders of 250 characters: 1010 characters; the prepared folder
  // ("mass:" without the "/") leaves 15 characters of a 1024-character path for the name.
  std::string folder = "box/mass";
  for (int i = 0; i < 4; ++i) folder += "/" + std::string(250, 'D');
  std::filesystem::create_directories(temp / folder);
  std::filesystem::copy_file(temp / "box/mc0.ps2", temp / (folder + "/CARDCARDCARDCAR"));
  temp.Write(folder + "/CARDCARDCARDCAR.BIN", std::string(100, 'b'));
  // mass:/ holds APPS and the first of the folders.
  std::string into = Taps({"Circle", "Down", "Down", "Down", "Down", "Circle", "Down", "Down", "Circle"});
  for (int i = 0; i < 3; ++i) into += Taps({"Down", "Circle"});
  Run("wait 300\n" + into + Taps({"Down", "Down", "R1", "Down", "Down", "Down", "Down", "Down", "Circle"}) +
      "log long.log\n" + Taps({"Circle"}) + "log back.log\n" + Taps({"Select"}) + "wait 200\n");
  const std::string shown = Log("long.log");
  EXPECT_TRUE(HasText(shown, -1, -1, "\"CARDCARDCARDCAR.BIN\" is Not Found.")) << shown;
  const std::string back = Log("back.log");
  EXPECT_FALSE(HasText(back, 16, 32, "Path: vmc0:/")) << back;
  EXPECT_TRUE(HasText(back, 31, 88, "CARDCARDCARDCAR.BIN")) << back;
}

// Left and Right move half a page (22 rows: 11); going up puts the folder that was left
// three rows below the top when the list allows.
TEST_F(BrowserConsoleTest, HalfPageStepsAndTheCursorAfterGoingUp) {
  Prepare([] {});
  // mass:/ lists "..", APPS, then F00 to F59 at rows 2 to 61.
  for (int i = 0; i < 60; ++i) {
    char name[8];
    std::snprintf(name, sizeof name, "F%02d", i);
    std::filesystem::create_directories(temp / (std::string("box/mass/") + name));
  }
  Run("wait 300\n" + Taps({"Circle", "Down", "Down", "Down", "Down", "Circle", "Right"}) + "log right.log\n" +
      Taps({"Right"}) + "log right2.log\n" + Taps({"Left"}) + "log left.log\n" +
      Taps({"Right", "Down", "Down", "Down", "Down", "Down", "Down", "Down", "Down", "Circle", "Triangle"}) +
      "log up.log\n" + Taps({"Select"}) + "wait 200\n");
  const auto cursorAt = [](int row, const char* text) {
    return "text 31 " + std::to_string(56 + 16 * row) + " 0x00000060 \"" + text + "\"";
  };
  EXPECT_NE(Log("right.log").find(cursorAt(11, "F09/")), std::string::npos) << Log("right.log");
  // Entry 22 is below the page: the list scrolls by one line.
  EXPECT_NE(Log("right2.log").find(cursorAt(21, "F20/")), std::string::npos) << Log("right2.log");
  EXPECT_NE(Log("left.log").find(cursorAt(10, "F09/")), std::string::npos) << Log("left.log");
  // Into F28 (entry 30) and back: the top is entry 27.
  EXPECT_TRUE(HasText(Log("up.log"), 16, 32, "Path: mass:/")) << Log("up.log");
  EXPECT_NE(Log("up.log").find(cursorAt(3, "F28/")), std::string::npos) << Log("up.log");
}

// Leaving the settings screen unchanged keeps the list and its cursor; the menu's
// selection goes from the first enabled item up to the last.
TEST_F(BrowserConsoleTest, UnchangedSettingsKeepTheCursorAndTheMenuWraps) {
  Prepare([] {});
  temp.Write("box/mass/A.TXT", "a");
  temp.Write("box/mass/B.TXT", "b");
  // mass:/ lists "..", APPS, A.TXT, B.TXT.
  Run("wait 300\n" + Taps({"Circle", "Down", "Down", "Down", "Down", "Circle", "Down", "Down", "L1", "Triangle"}) +
      "log kept.log\n" + Taps({"R1", "Up"}) + "log wrapped.log\n" + Taps({"Down"}) + "log first.log\n" +
      Taps({"Triangle", "Select"}) + "wait 200\n");
  EXPECT_NE(Log("kept.log").find("text 31 88 0x00000060 \"A.TXT\""), std::string::npos) << Log("kept.log");
  const auto markerAt = [](const std::string& log, int item) {
    const std::string y = " " + std::to_string(72 + 16 * item) + " ";
    for (size_t at = log.find("glyph "); at != std::string::npos; at = log.find("glyph ", at + 1)) {
      const std::string line = log.substr(at, log.find('\n', at) - at);
      if (line.find(y) != std::string::npos && line.size() > 4 && line.substr(line.size() - 4) == " 267") return true;
    }
    return false;
  };
  EXPECT_TRUE(markerAt(Log("wrapped.log"), 11)) << Log("wrapped.log");  // Get Size
  EXPECT_TRUE(markerAt(Log("first.log"), 0)) << Log("first.log");       // Copy again
}

TEST_F(BrowserConsoleTest, TheEsrLabelOutlivesAVisitToTheDisc) {
  temp.Write("box/mass/APPS/KESTREL.CNF", "CNF_version = 3\r\nInit_CDVD_Check = 1\r\n");
  temp.Write("iso/VIDEO_TS/VIDEO_TS.IFO", "ifo");
  ASSERT_TRUE(MakeIsoImage(temp / "iso", temp / "box/disc.iso"));
  PatchImage(temp / "box/disc.iso", 14 * 2048 + 37, "+NSR");
  // Into the browser, onto cdfs: (where the browser checks the disc every frame), back.
  Run("wait 500\nlog before.log\n" + Taps({"Circle", "Down", "Down", "Down", "Circle"}) + "wait 300\n" +
      Taps({"Triangle", "Select"}) + "wait 300\nlog after.log\n");
  EXPECT_TRUE(HasText(Log("before.log"), 16, 32, "Stop Disc == ESR DVD (off)")) << Log("before.log");
  EXPECT_TRUE(HasText(Log("after.log"), 16, 32, "Stop Disc == ESR DVD (off)")) << Log("after.log");
}

TEST_F(BrowserConsoleTest, R3LeadsToTheLaunchFolder) {
  Prepare([] {
    ASSERT_EQ(fioMkdir("mc0:/BOOT"), 0);
    WriteFile("mc0:/BOOT/X.ELF", ElfBuilder::Simple("X").Build());
  });
  temp.Write("box/mass/APPS/X.ELF", ElfBuilder::Simple("L").Build());
  // R3 on a folder goes to the launch folder; on a file it chooses "KST:/" + its name,
  // which the launcher finds in the launch folder.
  Run("wait 300\n" + Taps({"Circle", "Circle", "Down", "R3"}) + "log jumped.log\n" +
      Taps({"Triangle", "Triangle", "Circle", "Down", "Circle", "Down", "R3"}) + "wait 300\n");
  EXPECT_TRUE(HasText(Log("jumped.log"), 16, 32, "Path: mass:/APPS/")) << Log("jumped.log");
  EXPECT_TRUE(Started("mass:APPS/X.ELF")) << output;
}

TEST_F(BrowserConsoleTest, PathPadJumpsAndFreeSpaceOfAPartition) {
  temp.Write("box/mass/APPS/KESTREL.CNF", "CNF_version = 3\r\nPathPad[00] = hdd0:/+APPS/\r\n");
  Prepare([] {
    LoadHddModules();
    ASSERT_EQ(iomanX_format("hdd0:", nullptr, nullptr, 0), 0);
    const int fd = iomanX_open("hdd0:+APPS,256M", FIO_O_RDWR | FIO_O_CREAT);
    ASSERT_GE(fd, 0);
    iomanX_close(fd);
    ASSERT_EQ(iomanX_format("pfs:", "hdd0:+APPS", nullptr, 0), 0);  // a file system to mount
  });
  // R2, then OK on entry 00: the browser shows that folder; entry 01 is empty and leads
  // to the device list.
  Run("wait 300\n" + Taps({"Circle", "R2", "Circle"}) + "log pad.log\n" + Taps({"R2", "Down", "Circle"}) +
      "log empty.log\n" + Taps({"Select"}) + "wait 200\n");
  const std::string pad = Log("pad.log");
  EXPECT_TRUE(HasText(pad, 16, 32, "Path: hdd0:/+APPS/")) << pad;
  // The partition's free zones times the zone size, in MB.
  EXPECT_NE(pad.find("MB free]\""), std::string::npos) << pad;
  EXPECT_TRUE(HasText(Log("empty.log"), 31, 56, "mc0:/")) << Log("empty.log");
  EXPECT_EQ(Log("empty.log").find("free]"), std::string::npos) << Log("empty.log");
}

}  // namespace
