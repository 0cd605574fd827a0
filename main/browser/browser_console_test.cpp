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
#include "iop/platform/iomanx.h"
#include "main/platform/fileio.h"
#include "main/platform/filexio.h"
#include "main/platform/libmc.h"
#include "main/startup/modules.h"
#include "tests/support/elf_builder.h"
#include "tests/support/iso_image.h"
#include "tests/support/temp_folder.h"

namespace {

struct BrowserConsoleTest : ::testing::Test {
  TempFolder temp;
  std::string output;
  int exitCode = -1;

  void SetUp() override { temp.Write("box/mass/APPS/KESTREL.CNF", "CNF_version = 3\r\n"); }
  std::string Box() const { return temp / "box"; }
  // Runs the console in this process to put things on its devices (cards, disk).
  template <typename Fn>
  void Prepare(Fn fn) {
    ConsoleSettings settings;
    settings.folder = Box();
    ASSERT_GE(LoadConsoleSettings(settings), 0);
    ConsolePowerOn(settings);
    moduleFlags = ModuleFlags{};
    mcInit(0);
    fn();
    ConsolePowerOff();
  }
  static void WriteFile(const char* path, const std::string& bytes, bool extended = false) {
    const int fd = extended ? fileXioOpen(path, FIO_O_WRONLY | FIO_O_CREAT | FIO_O_TRUNC, 0666)
                            : fioOpen(path, FIO_O_WRONLY | FIO_O_CREAT | FIO_O_TRUNC);
    ASSERT_GE(fd, 0) << path;
    if (extended) {
      fileXioWrite(fd, bytes.data(), static_cast<int>(bytes.size()));
      fileXioClose(fd);
    } else {
      fioWrite(fd, bytes.data(), static_cast<int>(bytes.size()));
      fioClose(fd);
    }
  }
  // Runs kestrel headless; "log NAME" lines write into the test's folder.
  void Run(const std::string& script) {
    std::string text = "\n" + script;
    for (size_t at = text.find("\nlog "); at != std::string::npos; at = text.find("\nlog ", at + 1))
      text.insert(at + 5, temp.path + "/");
    temp.Write("script.txt", text.substr(1));
    const std::string command = "cd '" + temp.path + "' && '" KESTREL_BINARY
                                "' --console box --boot mass:/APPS/KESTREL.ELF --headless --script script.txt 2>&1";
    FILE* pipe = popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    char buffer[4096];
    size_t got;
    while ((got = fread(buffer, 1, sizeof buffer, pipe)) > 0) output.append(buffer, got);
    const int status = pclose(pipe);
    exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  // Taps the buttons in turn, each followed by a pause for the screen to take it.
  static std::string Taps(std::initializer_list<const char*> buttons) {
    std::string script;
    for (const char* b : buttons) script += std::string("tap ") + b + "\nwait 80\n";
    return script;
  }
  std::string Log(const std::string& name) const { return temp.Read(name); }
  // Whether the log holds a text run at (x, y) with these bytes (x or y -1: any).
  static bool HasText(const std::string& log, int x, int y, const std::string& bytes) {
    std::istringstream in(log);
    for (std::string l; std::getline(in, l);) {
      std::istringstream words(l);
      std::string kind;
      int lx = 0, ly = 0;
      words >> kind >> lx >> ly;
      if (kind != "text" || (x >= 0 && lx != x) || (y >= 0 && ly != y)) continue;
      const std::string quoted = "\"" + bytes + "\"";
      if (l.size() >= quoted.size() && l.compare(l.size() - quoted.size(), quoted.size(), quoted) == 0) return true;
    }
    return false;
  }
  bool Started(const std::string& path) const {
    return output.find("Program started: " + path) != std::string::npos;
  }
};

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
       "host:Z.ELF"},  // started through the host redirection of the partition
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    output.clear();
    Run("wait 300\n" + Taps({"Circle"}) + c.keys + "wait 300\n");
    EXPECT_TRUE(Started(c.started)) << output.substr(output.size() > 3000 ? output.size() - 3000 : 0);
  }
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

}  // namespace
