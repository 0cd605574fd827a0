/*
 * Runs language texts, good and broken, through the tokenizer and the loader and checks the UI
 * strings, the error report and the command paths that result. The tokenizer tests work on strings
 * in memory, while the loader tests write a file into the console's mass directory and go through
 * LoadLanguage. UI strings, settings and the report handler are shared by the whole program, so
 * the fixture sets them up and releases them around each loader test. The launch-path tests load
 * twice in a row, because the second load has to recognise the names the first one left behind.
 */
#include "main/display/language.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "main/config/settings.h"
#include "main/display/ui_strings.h"
#include "tests/support/console_fixture.h"

namespace {

// index stays -1 and text stays empty when result is negative, so a failed read cannot pass for
// entry 0.
struct Tokenized {
  int result;
  int index;
  std::string text;
};

// Reads one entry from the start of input. The string is copied out before returning, because the
// tokenizer's pointers lead into input, which is often a temporary that dies with the calling
// expression.
Tokenized Next(const std::string& input) {
  const char* cursor = input.c_str();
  const char* indexText = nullptr;
  const char* string = nullptr;
  Tokenized t{NextLanguageEntry(&cursor, &indexText, &string), -1, {}};
  if (t.result >= 0) {
    t.index = LanguageIndexValue(indexText);
    t.text.assign(string, static_cast<size_t>(t.result));
  }
  return t;
}

TEST(LanguageTokenizer, EntriesAndEveryViolation) {
  struct Case {
    const char* input;
    int result;
  };
  // Each failing text is well formed up to one place, so its code tells where reading stopped. A
  // text that ends early and a wrong byte at the same place differ: "lang(" gives -5 and "lang(x"
  // gives -6. An entry also needs its line break, so a complete entry at the end of the text is
  // -16, or -17 after a trailing comment.
  const Case cases[] = {
      {"lang(5, NAME, \"Hello\")\n", 5},
      {"  // comment\n\nlang ( 7 , x y , \"\" ) // trailing\r\n", 0},
      {"lang(1,,\"two commas\")\n", 10},
      {"lang(2, N, \"say \\\"hi\\\"\")\n", 10},  // backslash-quote stays, both bytes
      {"", -1},
      {"   \r\n // only a comment", -1},
      {"LANG(1,N,\"x\")\n", -2},
      {"lang", -3},
      {"lang\n(1,N,\"x\")\n", -4},
      {"lang[1,N,\"x\")\n", -4},
      {"lang(", -5},
      {"lang(x,N,\"x\")\n", -6},
      {"lang(12", -7},
      {"lang(12;N,\"x\")\n", -8},
      {"lang(1,", -9},
      {"lang(1, no comma\n, \"x\")\n", -10},
      {"lang(1,N,", -11},
      {"lang(1,N, x\")\n", -12},
      {"lang(1,N,\"open\n\")\n", -13},
      {"lang(1,N,\"x\"", -14},
      {"lang(1,N,\"x\"]\n", -15},
      {"lang(1,N,\"x\")", -16},
      {"lang(1,N,\"x\") // no end", -17},
      {"lang(1,N,\"x\") junk\n", -18},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.input);
    EXPECT_EQ(Next(c.input).result, c.result);
  }
  const Tokenized quoted = Next("lang(2, N, \"say \\\"hi\\\"\")\n");
  EXPECT_EQ(quoted.text, "say \\\"hi\\\"");
  EXPECT_EQ(Next("lang ( 7 , x y , \"\" )\n").index, 7);
  EXPECT_EQ(LanguageIndexValue("99999"), 99999);
  // Seven digits are still exact and the eighth saturates. The 5000 digits show that the length of
  // a number cannot overflow the int.
  EXPECT_EQ(LanguageIndexValue(std::string(5000, '9').c_str()), 9999999);
  EXPECT_EQ(LanguageIndexValue("1234567"), 1234567);
  EXPECT_EQ(LanguageIndexValue("12345678"), 9999999);
}

struct LanguageTest : ConsoleFixture {
  std::string report;
  static LanguageTest* self;
  void SetUp() override {
    ConsoleFixture::SetUp();
    self = this;
    // The handler is a plain function pointer, so the lambda can capture nothing and reaches the
    // fixture through self.
    SetLanguageReportHandler([](const char* text) { self->report = text; });
  }
  void TearDown() override {
    // The handler goes first: left in place, it would write to the report of a fixture that no
    // longer exists.
    SetLanguageReportHandler(nullptr);
    FreeLanguage();
    ConsoleFixture::TearDown();
  }
  int Load(const std::string& content) {
    temp.Write("console/mass/LANG.LNG", content);
    std::snprintf(CurrentSettings().LANG_FILE, kPathSize, "mass:LANG.LNG");
    // Cleared before the load, so that an empty report afterwards proves this load reported
    // nothing.
    report.clear();
    return LoadLanguage();
  }
};
LanguageTest* LanguageTest::self = nullptr;

TEST_F(LanguageTest, EntriesReplaceTheirTextsAndOthersStayEnglish) {
  // Index 323 is the last valid one. It also names a command, so the load must rebuild
  // Misc_About_KST, while the "MISC/" part stays because no entry replaces it.
  EXPECT_EQ(Load("// test\nlang(323, About, \"Uber KST\")\nlang(46,L,\"Geladen\")\n"
                 "lang(46,L,\"Config geladen\")\nlang(0,N,\"\")\n"),
            0);
  EXPECT_STREQ(UiString(323), "Uber KST");
  EXPECT_STREQ(UiString(46), "Config geladen");  // a repeated index takes the later text
  EXPECT_STREQ(UiString(0), "");
  EXPECT_STREQ(UiString(45), "Failed To Load");
  EXPECT_STREQ(UiString(324), "");
  EXPECT_TRUE(report.empty());
  EXPECT_STREQ(CurrentSettings().Misc_About_KST, "MISC/Uber KST");
}

TEST_F(LanguageTest, CommentsOnlyLoadAndAnEmptyFileIsReported) {
  EXPECT_EQ(Load("// nothing here\r\n\r\n   \n"), 0);
  EXPECT_STREQ(UiString(16), "FileBrowser");
  // A file of zero bytes is an error of its own, whereas a file with only comments and blank lines
  // is a good load that replaces nothing.
  EXPECT_EQ(Load(""), -3);
  EXPECT_NE(report.find("error_id==-3"), std::string::npos);
}

TEST_F(LanguageTest, FailuresLeaveEnglishAndNameTheLatestIndex) {
  struct Case {
    std::string content;
    int error;
    const char* inReport;
  };
  // For the index 324 the report says test==1, the tokenizer's result: the entry itself is well
  // formed with a text of length 1, and only its index is refused. The long text without a line
  // break must end as an ordinary syntax error too.
  const Case cases[] = {
      {"lang(10,N,\"Gut\")\nlang(324,N,\"x\")\n", -6,
       "error_id==-6 and test==1\nThe latest string index (possibly invalid) was 324\n"},
      {"lang(99999,N,\"x\")\n", -6, "was 99999"},
      {"lang(10,N,\"Gut\")\nlang(11,N,\"Schlecht\")", -6, "error_id==-6 and test==-16"},
      {"lang(10,N,\"missing quote)\n", -6, "test==-13"},
      {"lang(10,N,\"" + std::string(10 * 1024 * 1024, 'x') + "\")", -6, "test==-16"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.error);
    EXPECT_EQ(Load(c.content), c.error);
    // Entry 10 was read correctly in some of these files, yet its text must not show: a failed
    // load applies nothing.
    EXPECT_STREQ(UiString(10), "Valid");
    EXPECT_NE(report.find(c.inReport), std::string::npos) << report;
    EXPECT_NE(report.find("This was a parsing error"), std::string::npos);
    EXPECT_NE(report.find("Use either OK or CANCEL to continue (no diff)"), std::string::npos);
  }
}

TEST_F(LanguageTest, MissingFileIsReportedWithItsPathAndNoFileIsQuiet) {
  std::snprintf(CurrentSettings().LANG_FILE, kPathSize, "mass:NONE.LNG");
  EXPECT_EQ(LoadLanguage(), -2);
  EXPECT_NE(report.find("This was a failure to open the file:\n\"mass:NONE.LNG\""),
            std::string::npos);
  report.clear();
  // An empty LANG_FILE means plain English, so -1 comes without a report.
  CurrentSettings().LANG_FILE[0] = '\0';
  EXPECT_EQ(LoadLanguage(), -1);
  EXPECT_TRUE(report.empty());
}

TEST_F(LanguageTest, LaunchPathsFollowTheLanguageAndComeBack) {
  Settings& s = CurrentSettings();
  std::snprintf(s.LK_Path[kKeyCross], kPathSize, "MISC/FileBrowser");
  std::snprintf(s.LK_Path[kKeySquare], kPathSize, "MISC/NotACommand");
  std::snprintf(s.LK_Path[kKeyLeft], kPathSize, "MISC/Configure");  // key 13, not set
  // String 14 is the directory part and string 16 the command name, so both halves of the path
  // change. A path that names no command must stay as it is.
  ASSERT_EQ(Load("lang(14,M,\"SONST\")\nlang(16,F,\"Dateien\")\n"), 0);
  EXPECT_STREQ(s.LK_Path[kKeyCross], "SONST/Dateien");
  EXPECT_STREQ(s.LK_Path[kKeyTriangle], "SONST/About KST");  // the default key too
  EXPECT_STREQ(s.LK_Path[kKeySquare], "MISC/NotACommand");
  EXPECT_STREQ(s.LK_Path[kKeyLeft], "MISC/Configure");
  EXPECT_STREQ(s.Misc, "SONST/");
  EXPECT_STREQ(s.Misc_FileBrowser, "SONST/Dateien");
  EXPECT_STREQ(s.Misc_Debug_Info, "SONST/Debug Info");

  s.LANG_FILE[0] = '\0';  // back to English
  // The way back works only if the launch paths are compared with the names of the previous
  // language, here "SONST/Dateien".
  EXPECT_EQ(LoadLanguage(), -1);
  EXPECT_STREQ(s.LK_Path[kKeyCross], "MISC/FileBrowser");
  EXPECT_STREQ(s.Misc_FileBrowser, "MISC/FileBrowser");
}

TEST_F(LanguageTest, LaunchPathsStayTheCommandPathWhenATextIsLong) {
  Settings& s = CurrentSettings();
  std::snprintf(s.LK_Path[kKeyCross], kPathSize, "MISC/FileBrowser");
  // "MISC/" and 90 letters make 95 characters, more than the command field holds. The launch key
  // must get the cut path, or the next language change would not find it again.
  const std::string longName(90, 'D');
  ASSERT_EQ(Load("lang(16,F,\"" + longName + "\")\n"), 0);
  // The command field holds what fits; the launch key names exactly that path.
  EXPECT_EQ(std::strlen(s.Misc_FileBrowser), static_cast<size_t>(kCommandPathSize - 1));
  EXPECT_STREQ(s.LK_Path[kKeyCross], s.Misc_FileBrowser);
  // Back to English, the key is the English command path again.
  s.LANG_FILE[0] = '\0';
  EXPECT_EQ(LoadLanguage(), -1);
  EXPECT_STREQ(s.LK_Path[kKeyCross], "MISC/FileBrowser");
}

}  // namespace
