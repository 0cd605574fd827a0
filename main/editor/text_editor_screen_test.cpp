// The editor screen on the console model: documents are opened and saved through the
// real file chooser and dialogs, edited with the pad's key panel and the USB keyboard,
// and the saved bytes read back from the device.
#include "main/editor/text_editor_screen.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <fstream>
#include <sstream>

#include "console/frontend/headless.h"
#include "console/devices/kbd_standin.h"
#include "main/platform/filexio.h"
#include "main/platform/libkbd.h"
#include "main/startup/modules.h"
#include "main/browser/screen/browse_for_path.h"
#include "main/browser/screen/browser_state.h"
#include "main/browser/device_io/device_io.h"
#include "main/browser/dialogs/dialogs.h"
#include "iop/platform/iomanx.h"
#include "main/editor/editor_documents.h"
#include "main/editor/editor_draw.h"
#include "main/editor/editor_layout.h"
#include "main/editor/editor_session.h"
#include "main/editor/text_file.h"
#include "tests/support/display_fixture.h"
#include "tests/support/fake_device.h"
#include "tests/support/screen_script.h"

namespace {

struct TextEditorScreenTest : DisplayFixture {
  void SetUp() override {
    DisplayFixture::SetUp();
    StartUsbStorage();
    // The chooser opens where it was left last: on mass:/ here.
    std::snprintf(lastBrowsedPath, sizeof lastBrowsedPath, "mass:/");
    ASSERT_EQ(SetupPads(), 1);
    CurrentSettings().USBKBD_USED = 1;
    ASSERT_EQ(Ps2KbdStart(0, nullptr), 0);
    ASSERT_EQ(PS2KbdInit(), 1);
  }
  void TearDown() override {
    PS2KbdClose();
    DisplayFixture::TearDown();
  }
  // Runs the editor under the script; true when the editor returned by itself.
  bool RunEditor(const std::string& script) { return RunScreenUnderScript(script, TextEditorScreen); }
  std::string ReadMass(const std::string& name) {
    std::ifstream in(Folder("mass") + "/" + name, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
  }
  // The names in a mass: folder, each with its bytes ("/" for a folder).
  std::map<std::string, std::string> MassFolder(const std::string& folder = "") {
    std::map<std::string, std::string> found;
    for (const auto& entry : std::filesystem::directory_iterator(Folder("mass") + "/" + folder)) {
      const std::string name = entry.path().filename().string();
      found[name] = entry.is_directory() ? "/" : ReadMass(folder + name);
    }
    return found;
  }
  // mc0:/DOC.TXT holding text, then mc0:/FILL taking all the room the card has left.
  static void FullCardHolding(const std::string& text) {
    const DevHandle h = DevOpen("mc0:/DOC.TXT", FIO_O_WRONLY | FIO_O_CREAT | FIO_O_TRUNC);
    ASSERT_GE(h, 0);
    ASSERT_EQ(DevWrite(h, text.data(), static_cast<int>(text.size())), static_cast<int>(text.size()));
    DevClose(h);
    const DevHandle fill = DevOpen("mc0:/FILL", FIO_O_WRONLY | FIO_O_CREAT | FIO_O_TRUNC);
    ASSERT_GE(fill, 0);
    const std::string block(65536, 'f');
    while (DevWrite(fill, block.data(), static_cast<int>(block.size())) == static_cast<int>(block.size())) {
    }
    DevClose(fill);
  }
  // A document of window 0 with this path and text, not saved yet.
  static void Document(EditorSession& e, const std::string& path, const std::string& text) {
    StartEditorSession(e);
    EditorWindow& w = e.windows[0];
    w.text = text;
    w.lineEndMode = kLineEndLf;
    w.inUse = true;
    w.saved = false;
    std::snprintf(w.path, sizeof w.path, "%s", path.c_str());
  }
  static std::string Texts() {
    std::string all;
    for (const auto& e : GsPresentedLog())
      if (e.kind == DrawLogEntry::Kind::Text) all += e.bytes + "|";
    return all;
  }
};

// The menu opens by itself; Down, OK: Open; the chooser on mass:/ lists "..", then the
// file: Down, OK.
constexpr const char kOpenDoc[] = "wait 100\ntap Down\nwait 50\ntap Circle\nwait 400\ntap Down\nwait 50\ntap Circle\nwait 1700\n";
// Then the pad's key panel types "0" at the start, the keyboard types "X" and Enter, and
// the menu's Save (three Downs) writes.
const std::string kOpenEditSave = std::string(kOpenDoc) +
    "tap Select\nwait 50\ntap Circle\nwait 50\ntap Select\nwait 50\n"
    "key X\nwait 50\nkey \\n\nwait 50\n"
    "tap R1\nwait 50\ntap Down\nwait 50\ntap Down\nwait 50\ntap Down\nwait 50\ntap Circle\nwait 1700\n";

TEST_F(TextEditorScreenTest, EachLineEndConventionIsKeptThroughEditAndSave) {
  const struct {
    const char* name;
    std::string before, after;
  } cases[] = {
      {"CR LF", "a\r\nb", "0X\r\na\r\nb"},
      {"CR", "a\rb", "0X\ra\rb"},
      {"LF", "a\nb", "0X\na\nb"},
      {"no line end gets CR LF", "ab", "0X\r\nab"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Write("mass/DOC.TXT", c.before);
    RunEditor(kOpenEditSave);
    EXPECT_EQ(ReadMass("DOC.TXT"), c.after);
    EXPECT_FALSE(std::filesystem::exists(Folder("mass") + "/_kestrel_edit.new"));  // nothing left beside it
    EXPECT_FALSE(std::filesystem::exists(Folder("mass") + "/_kestrel_edit.old"));
  }
}

TEST_F(TextEditorScreenTest, ScreenShowsTheTextWithItsSymbols) {
  Write("mass/DOC.TXT", "ab\tc\r\nd");
  RunEditor(std::string(kOpenDoc) + "wait 300\n");
  const auto& log = GsPresentedLog();
  EXPECT_NE(Texts().find("PS2 TEXT EDITOR : mass:/DOC.TXT|"), std::string::npos) << Texts();
  EXPECT_NE(Texts().find("R1:Menu"), std::string::npos) << Texts();
  // Row 0 from x 27: "ab" in black, TAB glyph, "c", CR and LF glyphs; row 1 "d" and the end.
  const auto glyphAt = [&](int x, int y) {
    for (const auto& e : log)
      if (e.kind == DrawLogEntry::Kind::Glyph && e.x1 == x && e.y1 == y) return e.code;
    return -1;
  };
  EXPECT_NE(DisplayFixture::FindText(log, "ab"), nullptr);
  EXPECT_EQ(glyphAt(27 + 16, 56), 271);
  EXPECT_EQ(glyphAt(27 + 32, 56), 270);
  EXPECT_EQ(glyphAt(27 + 40, 56), 269);
  EXPECT_EQ(glyphAt(27 + 8, 72), 274);
  EXPECT_EQ(Pixel(20, 60), 0xA0A0A0u);  // the text area's paper
}

TEST_F(TextEditorScreenTest, SaveAsWritesIntoTheChosenFolderAndFailureKeepsThePath) {
  Write("mass/DOC.TXT", "one\n");
  Write("mass/OUT/KEEP", "");
  // Open (the folder OUT/ is listed before the file: two Downs), type "2", then Save As
  // (Up from New wraps to Exit, then Windows, Save As): the chooser opens on mass:/
  // again; OUT/, OK, and Start chooses that folder. The keyboard then turns the proposed
  // "DOC.TXT" into "COPY.TXT" (the text cursor starts in front of ".TXT"); then leave.
  const std::string open =
      "wait 100\ntap Down\nwait 50\ntap Circle\nwait 400\ntap Down\nwait 50\ntap Down\nwait 50\ntap Circle\nwait 1700\n";
  const std::string saveAs = "tap R1\nwait 50\ntap Up\nwait 50\ntap Up\nwait 50\ntap Up\nwait 50\ntap Circle\nwait 400\n";
  EXPECT_TRUE(RunEditor(open + "key 2\nwait 50\n" + saveAs +
                        "tap Down\nwait 50\ntap Circle\nwait 200\ntap Start\nwait 200\n"
                        "key \\x07\\x07\\x07COPY\\n\nwait 2000\ntap Triangle\nwait 2000\n"));
  EXPECT_EQ(ReadMass("OUT/COPY.TXT"), "2one\n");
  EXPECT_EQ(ReadMass("DOC.TXT"), "one\n");
  // Save As left in the chooser fails; the document keeps its path (the title shows it).
  std::snprintf(lastBrowsedPath, sizeof lastBrowsedPath, "mass:/");
  RunEditor(open + saveAs + "tap Cross\nwait 1700\n");
  EXPECT_NE(Texts().find("PS2 TEXT EDITOR : mass:/DOC.TXT|"), std::string::npos) << Texts();
}

TEST_F(TextEditorScreenTest, LeavingWithAnUnsavedDocumentAsks) {
  // New, then leave: the question comes; Cancel stays in the editor, OK leaves.
  EXPECT_FALSE(RunEditor("wait 100\ntap Circle\nwait 1700\ntap Triangle\nwait 200\n"));
  EXPECT_NE(Texts().find("Exit Without Saving ?|"), std::string::npos) << Texts();
  EXPECT_FALSE(RunEditor("wait 100\ntap Circle\nwait 1700\ntap Triangle\nwait 200\ntap Cross\nwait 500\n"));
  EXPECT_TRUE(RunEditor("wait 100\ntap Circle\nwait 1700\ntap Triangle\nwait 200\ntap Circle\nwait 2000\n"));
}

TEST_F(TextEditorScreenTest, EndingTheRunAsksWhenTextIsUnsaved) {
  // The script's quit is the window's Ctrl+Q. The editor runs as from the main menu,
  // whose loop goes on presenting once it returns; the run's report tells how it ended.
  const auto endOfRun = [](const std::string& script) {
    std::vector<ScriptCommand> commands;
    std::string error;
    EXPECT_TRUE(ParseInputScript(script, &commands, &error)) << error;
    StartScript(commands, "quit script");
    std::string report = "the screen returned";
    try {
      TextEditorScreen();
      for (;;) PresentScreen();
    } catch (const ProgramEnded& ended) {
      report = ended.what();
    }
    StopScript();
    return report;
  };
  const std::string newDocument = "wait 100\ntap Circle\nwait 1700\nkey abc\nwait 100\n";
  const struct {
    const char* name;
    std::string script;
    const char* report;
    const char* shown;
  } cases[] = {
      {"nothing unsaved: at once", "wait 100\nquit\nwait 100\n", "the run was ended (quit)", "PS2 TEXT EDITOR|"},
      {"unsaved: the question", newDocument + "quit\nwait 300\n", "end of the input script", "Exit Without Saving ?|"},
      {"unsaved, No: editing goes on", newDocument + "quit\nwait 300\ntap Cross\nwait 300\nkey d\nwait 100\n",
       "end of the input script", "abcd"},
      {"unsaved, Yes: the editor leaves, the run ends", newDocument + "quit\nwait 300\ntap Circle\nwait 3000\n",
       "the run was ended (quit)", "File Not Yet Saved Closed|"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(endOfRun(c.script), c.report);
    EXPECT_NE(Texts().find(c.shown), std::string::npos) << Texts();
  }
}

TEST_F(TextEditorScreenTest, ClosingAnOpenedUnchangedFileAsks) {
  // Opened and not changed still counts as unsaved: Close (New, Open, Close in the menu)
  // asks; Cancel keeps the document, OK closes it and the window is free again.
  Write("mass/DOC.TXT", "same\n");
  const std::string close = std::string(kOpenDoc) + "tap R1\nwait 50\ntap Down\nwait 50\ntap Down\nwait 50\ntap Circle\nwait 200\n";
  RunEditor(close);
  EXPECT_NE(Texts().find("Close Without Saving ?|"), std::string::npos) << Texts();
  RunEditor(close + "tap Cross\nwait 300\n");
  EXPECT_NE(Texts().find("PS2 TEXT EDITOR : mass:/DOC.TXT|"), std::string::npos) << Texts();
  RunEditor(close + "tap Circle\nwait 300\n");
  EXPECT_NE(Texts().find("File mass:/DOC.TXT Closed|"), std::string::npos) << Texts();
  RunEditor(close + "tap Circle\nwait 2000\n");
  EXPECT_NE(Texts().find("PS2 TEXT EDITOR|"), std::string::npos) << Texts();
  EXPECT_EQ(ReadMass("DOC.TXT"), "same\n");
}

TEST_F(TextEditorScreenTest, CardFullSaveKeepsTheOriginal) {
  // A card file, then a card filled up to a few clusters: the new, longer text cannot be
  // written, the message says so, and the original is still there, unchanged.
  const std::string original = "original text\r\n";
  FullCardHolding(original);
  EXPECT_EQ(SaveTextFile("mc0:/DOC.TXT", std::string(200000, 'n')), kSaveNeedsInPlace);
  std::string back;
  ASSERT_EQ(ReadTextFile("mc0:/DOC.TXT", &back), 0);
  EXPECT_EQ(back, original);
  EXPECT_LT(DevOpen("mc0:/_kestrel_edit.new", FIO_O_RDONLY), 0);
  // Room again: the same save replaces the original.
  DevRemove("mc0:/FILL");
  EXPECT_EQ(SaveTextFile("mc0:/DOC.TXT", "short"), 0);
  ASSERT_EQ(ReadTextFile("mc0:/DOC.TXT", &back), 0);
  EXPECT_EQ(back, "short");
}

TEST_F(TextEditorScreenTest, ASaveTouchesNoFileButTheOneSaved) {
  // Files of the user's own that carry the names a save once used beside the file: each
  // is left byte-exact, whichever file is saved, and nothing else is left in the folder.
  const struct {
    const char* name;
    const char* target;
    bool secondOldTaken;
  } cases[] = {
      {"beside both names", "DOC.TXT", false},
      {"saving a file named like the new copy", "_kestrel_edit.new", false},
      {"saving a file named like the old copy", "_kestrel_edit.old", false},
      {"the numbered names are taken too", "DOC.TXT", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove_all(Folder("mass"));
    Write("mass/DOC.TXT", "old doc\n");
    Write("mass/_kestrel_edit.new", "mine, new\n");
    Write("mass/_kestrel_edit.old", "mine, old\n");
    Write("mass/_kestrel_edit1.new/INSIDE", "a folder of mine\n");
    if (c.secondOldTaken) Write("mass/_kestrel_edit1.old", "also mine\n");
    std::map<std::string, std::string> expected = MassFolder();
    expected[c.target] = "edited\n";
    EXPECT_EQ(SaveTextFile((std::string("mass:") + c.target).c_str(), "edited\n"), 0);
    EXPECT_EQ(MassFolder(), expected);
    EXPECT_EQ(ReadMass("_kestrel_edit1.new/INSIDE"), "a folder of mine\n");
  }
}

TEST_F(TextEditorScreenTest, WithoutRoomForAHelperNameTheUserIsAskedFirst) {
  // A folder path of 1009 characters: no helper name fits beside DOC.TXT (1009 + 17 is
  // more than 1024). The save keeps the original and asks; No leaves it, Yes writes
  // over it in place.
  const std::string part(250, 'd');
  const std::string folder = part + "/" + part + "/" + part + "/" + part + "/";
  Write("mass/" + folder + "DOC.TXT", "original\n");
  const std::string path = "mass:/" + folder + "DOC.TXT";
  ASSERT_EQ(path.size(), 1017u);
  EXPECT_EQ(SaveTextFile(("mass:" + folder + "DOC.TXT").c_str(), "edited\n"), kSaveNeedsInPlace);
  EXPECT_EQ(MassFolder(folder), (std::map<std::string, std::string>{{"DOC.TXT", "original\n"}}));

  EditorSession e;
  Document(e, path, "edited\n");
  bool saved = true;
  RunScreenUnderScript("wait 300\n", [&] { saved = SaveDocument(e, 0); });
  EXPECT_NE(Texts().find("No Room For A Second Copy. Overwrite The File ?|"), std::string::npos) << Texts();
  EXPECT_TRUE(RunScreenUnderScript("wait 300\ntap Cross\nwait 2000\n", [&] { saved = SaveDocument(e, 0); }));
  EXPECT_FALSE(saved);
  EXPECT_FALSE(e.windows[0].saved);
  EXPECT_NE(Texts().find("Failed Saving File|"), std::string::npos) << Texts();
  EXPECT_EQ(MassFolder(folder), (std::map<std::string, std::string>{{"DOC.TXT", "original\n"}}));
  EXPECT_TRUE(RunScreenUnderScript("wait 300\ntap Circle\nwait 2000\n", [&] { saved = SaveDocument(e, 0); }));
  EXPECT_TRUE(saved);
  EXPECT_TRUE(e.windows[0].saved);
  EXPECT_NE(Texts().find("File Saved|"), std::string::npos) << Texts();
  EXPECT_EQ(MassFolder(folder), (std::map<std::string, std::string>{{"DOC.TXT", "edited\n"}}));
}

TEST_F(TextEditorScreenTest, ACardWithRoomForOneCopyIsWrittenInPlaceWhenTheUserSaysSo) {
  // 100000 bytes of original on a card filled up: the 90000-byte edit does not fit beside
  // it, but does in its place.
  const std::string original(100000, 'o'), edited(90000, 'e');
  FullCardHolding(original);
  EditorSession e;
  Document(e, "mc0:/DOC.TXT", edited);
  bool saved = false;
  RunScreenUnderScript("wait 300\n", [&] { saved = SaveDocument(e, 0); });
  EXPECT_NE(Texts().find("No Room For A Second Copy. Overwrite The File ?|"), std::string::npos) << Texts();
  EXPECT_TRUE(RunScreenUnderScript("wait 300\ntap Circle\nwait 2000\n", [&] { saved = SaveDocument(e, 0); }));
  EXPECT_TRUE(saved);
  std::string back;
  ASSERT_EQ(ReadTextFile("mc0:/DOC.TXT", &back), 0);
  EXPECT_EQ(back, edited);
}

TEST_F(TextEditorScreenTest, FileSavedOnlyWhenTheDeviceHoldsTheText) {
  // A device that reports a write as done and keeps nothing: the read-back finds it out.
  FakeDevice forgetful("lie");
  ASSERT_EQ(forgetful.Register(), 0);
  forgetful.droppedWrites = 1;
  EXPECT_EQ(SaveTextFile("lie:NEW.TXT", "text"), -1);
  EXPECT_EQ(forgetful.files.count("0:NEW.TXT"), 0u);  // the empty new file went again
  EditorSession e;
  Document(e, "lie:NEW.TXT", "text");
  forgetful.droppedWrites = 1;
  bool saved = true;
  EXPECT_TRUE(RunScreenUnderScript("wait 2000\n", [&] { saved = SaveDocument(e, 0); }));
  EXPECT_FALSE(saved);
  EXPECT_FALSE(e.windows[0].saved);
  EXPECT_NE(Texts().find("Failed Saving File|"), std::string::npos) << Texts();
  // When the device keeps what it is given, the same save succeeds.
  EXPECT_TRUE(RunScreenUnderScript("wait 2000\n", [&] { saved = SaveDocument(e, 0); }));
  EXPECT_TRUE(saved);
  EXPECT_EQ(forgetful.files["0:NEW.TXT"], "text");
}

TEST_F(TextEditorScreenTest, DrawingServesNoMoveOfItsOwn) {
  // A page move is served one display line per pass by the pass's layout; drawing the
  // screen shows that state and moves nothing further.
  EditorSession e;
  StartEditorSession(e);
  EditorWindow& w = e.windows[0];
  for (int i = 0; i < 40; ++i) w.text += "line\n";
  w.lineEndMode = kLineEndLf;
  w.inUse = true;
  ResetEditorStateFor(e);
  PageDown(w, e.state);
  LayoutText(w, e.state);
  DrawEditorScreen(e, "");
  EXPECT_EQ(e.state.cursor, 5);  // the start of line 2
  EXPECT_EQ(e.state.pendingMoves, -20);
  e.state.lineEndRequest = true;
  LayoutText(w, e.state);
  EXPECT_EQ(e.state.cursor, 14);  // the LF of line 2, then one line down: line 3's LF
  DrawEditorScreen(e, "");
  EXPECT_EQ(e.state.cursor, 14);
}

TEST_F(TextEditorScreenTest, SaveToAPartitionLeavesItUnmountedAndTheDiscIsRefused) {
  LoadHddModules();
  ASSERT_EQ(iomanX_format("hdd0:", nullptr, nullptr, 0), 0);
  const int fd = iomanX_open("hdd0:+TEXT,128M", FIO_O_RDWR | FIO_O_CREAT);
  ASSERT_GE(fd, 0);
  iomanX_close(fd);
  ASSERT_EQ(iomanX_format("pfs:", "hdd0:+TEXT", nullptr, 0), 0);
  EditorSession e;
  StartEditorSession(e);
  EditorWindow& w = e.windows[0];
  w.text = std::string("one\r\ntwo", 8);
  w.lineEndMode = kLineEndCrLf;
  w.inUse = true;
  w.saved = false;
  std::snprintf(w.path, sizeof w.path, "hdd0:/+TEXT/NOTE.TXT");
  // The save's message pause runs on the script's clock.
  bool saved = false;
  EXPECT_TRUE(RunScreenUnderScript("wait 4000\n", [&] { saved = SaveDocument(e, 0); }));
  EXPECT_TRUE(saved);
  EXPECT_TRUE(w.saved);
  for (int slot = 0; slot < kPartitionSlotCount; ++slot) EXPECT_STREQ(PartitionInSlot(slot), "") << slot;
  // The partition holds exactly the document's bytes.
  ASSERT_EQ(fileXioMount("pfs0:", "hdd0:+TEXT", 0), 0);
  std::string back;
  EXPECT_EQ(ReadTextFile("pfs0:/NOTE.TXT", &back), 0);
  EXPECT_EQ(back, std::string("one\r\ntwo", 8));
  fileXioUmount("pfs0:");
  // The disc is never written: the save fails and the document stays unsaved.
  w.saved = false;
  std::snprintf(w.path, sizeof w.path, "cdfs:/NOTE.TXT");
  EXPECT_TRUE(RunScreenUnderScript("wait 4000\n", [&] { saved = SaveDocument(e, 0); }));
  EXPECT_FALSE(saved);
  EXPECT_FALSE(w.saved);
  EXPECT_NE(Texts().find("Failed Saving File|"), std::string::npos) << Texts();
}

TEST_F(TextEditorScreenTest, OpenRefusesEmptyAndOversizedFiles) {
  const struct {
    size_t size;
    int result;
  } cases[] = {{0, -2}, {1, 0}, {524288, 0}, {524289, -2}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.size);
    Write("mass/F.TXT", std::string(c.size, 'a'));
    std::string text;
    EXPECT_EQ(ReadTextFile("mass:F.TXT", &text), c.result);
    EXPECT_EQ(text.size(), c.result == 0 ? c.size : 0u);
  }
  std::string text;
  EXPECT_EQ(ReadTextFile("mass:NONE.TXT", &text), -1);
}

}  // namespace
