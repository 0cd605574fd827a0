// The file operations from the browser menu as a user meets them: kestrel runs headless
// with an input script; a save is copied from mc0: to USB storage, exported there as an
// archive and the archive imported into mc1:.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "console/console_model.h"
#include "main/browser/device_io.h"
#include "main/browser/entry_listing.h"
#include "main/platform/fileio.h"
#include "main/platform/libmc.h"
#include "main/startup/modules.h"
#include "tests/support/temp_folder.h"

namespace {

struct FileOpsConsoleTest : ::testing::Test {
  TempFolder temp;
  std::string output;

  void SetUp() override { temp.Write("box/mass/APPS/KESTREL.CNF", "CNF_version = 3\r\n"); }
  template <typename Fn>
  void OnConsole(Fn fn) {
    ConsoleSettings settings;
    settings.folder = temp / "box";
    ASSERT_GE(LoadConsoleSettings(settings), 0);
    ConsolePowerOn(settings);
    moduleFlags = ModuleFlags{};
    mcInit(0);
    ResetDevHandles();
    fn();
    ConsolePowerOff();
  }
  static void WriteFile(const char* path, const std::string& bytes) {
    const int fd = fioOpen(path, FIO_O_WRONLY | FIO_O_CREAT | FIO_O_TRUNC);
    ASSERT_GE(fd, 0) << path;
    fioWrite(fd, bytes.data(), static_cast<int>(bytes.size()));
    fioClose(fd);
  }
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
    pclose(pipe);
  }
  static std::string Taps(std::initializer_list<const char*> buttons) {
    std::string script;
    for (const char* b : buttons) script += std::string("tap ") + b + "\nwait 80\n";
    return script;
  }
  std::string Log(const std::string& name) const { return temp.Read(name); }
  static bool Shows(const std::string& log, const std::string& bytes) {
    return log.find("\"" + bytes + "\"") != std::string::npos;
  }
};

TEST_F(FileOpsConsoleTest, CopyExportAndImportASaveThroughTheMenu) {
  OnConsole([] {
    ASSERT_EQ(fioMkdir("mc0:/SAVE01"), 0);
    WriteFile("mc0:/SAVE01/DATA", std::string(3000, 'd'));
  });
  // mc0:/ -> SAVE01 -> menu: Copy. Then mass:/ -> menu: the first item offered is Paste.
  Run("wait 300\n" + Taps({"Circle", "Circle", "Down", "R1", "Circle"}) + "log copied.log\n" +
      Taps({"Triangle", "Down", "Down", "Down", "Down", "Circle", "R1"}) + "log paste_menu.log\n" +
      Taps({"Circle"}) + "wait 300\nlog pasted.log\n" +
      // psuPaste of the same clipboard exports the save as an archive.
      Taps({"R1", "Down", "Down", "Circle"}) + "wait 300\nlog exported.log\n" +
      // The archive (rows: .., APPS, SAVE01, SAVE01.psu) copied, and pasted by psuPaste into mc1:/.
      Taps({"Down", "Down", "Down", "R1", "Circle", "Triangle", "Up", "Up", "Up", "Circle", "R1", "Down", "Down",
            "Circle"}) +
      "wait 300\nlog imported.log\n" + Taps({"Select"}) + "wait 200\n");
  EXPECT_TRUE(Shows(Log("copied.log"), "Copied to the Clipboard")) << Log("copied.log");
  EXPECT_TRUE(Shows(Log("pasted.log"), "SAVE01/")) << Log("pasted.log");
  EXPECT_TRUE(Shows(Log("exported.log"), "SAVE01.psu")) << Log("exported.log");
  EXPECT_EQ(temp.Read("box/mass/SAVE01/DATA"), std::string(3000, 'd'));
  const std::string archive = temp.Read("box/mass/SAVE01.psu");
  ASSERT_EQ(archive.size(), 3u * 512 + 512 + 3072);
  EXPECT_EQ(archive.substr(0x40, 7), std::string("SAVE01\0", 7));
  EXPECT_TRUE(Shows(Log("imported.log"), "SAVE01/")) << Log("imported.log");
  OnConsole([] {
    std::vector<FileEntry> entries;
    ASSERT_EQ(ListEntriesOf("mc1:/SAVE01/", &entries), 0);
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_STREQ(entries[0].name, "DATA");
    EXPECT_EQ(entries[0].stats.FileSizeByte, 3000u);
  });
}

}  // namespace
