// Editing operations on small texts of each line-end convention; expected texts and
// cursor positions are worked out by hand from the editing rules.
#include "main/editor/editor_text.h"

#include <gtest/gtest.h>

#include "main/editor/editor_keys.h"
#include "main/editor/editor_layout.h"

namespace {

// A window and its state without a session or screen. The line-end mode is set before
// ResetEditorState, which derives the RETURN mode from it; the cursor and insert mode are set
// after, because the reset puts them to 0 and true.
struct Doc {
  EditorWindow w;
  EditorState s;
  Doc(const std::string& text, int mode, int cursor, bool insert = true) {
    w.text = text;
    w.lineEndMode = mode;
    w.inUse = true;
    ResetEditorState(s, w, 22);
    s.cursor = cursor;
    s.insertMode = insert;
  }
};

using Op = void (*)(EditorWindow&, EditorState&);
// Gives TypeByte the two-parameter shape of Op, so that typing fits in the same table as the other
// operations.
void TypeX(EditorWindow& w, EditorState& s) { TypeByte(w, s, 'x'); }

// Each row runs one operation on a new Doc. For the backspace between CR and LF, the cursor first
// steps from 3 to 4, past the pair; the two bytes before it are then a CR LF, so both go and the
// cursor ends at 2. In LF mode the same text loses just the LF, because pairs count as one unit in
// CR/LF mode alone.
TEST(EditorTextTest, EditsByConvention) {
  const struct {
    const char* name;
    std::string text;
    int mode, cursor;
    bool insert;
    Op op;
    std::string expected;
    int expectedCursor;
  } cases[] = {
      {"backspace after CR LF removes both", "ab\r\ncd", kLineEndCrLf, 4, true, Backspace, "abcd", 2},
      {"backspace after LF in LF mode removes the LF", "ab\r\ncd", kLineEndLf, 4, true, Backspace, "ab\rcd", 3},
      {"backspace between CR and LF removes the pair", "ab\r\ncd", kLineEndCrLf, 3, true, Backspace, "abcd", 2},
      {"backspace at 0 does nothing", "ab", kLineEndLf, 0, true, Backspace, "ab", 0},
      {"delete on CR LF removes the pair", "ab\r\ncd", kLineEndCrLf, 2, true, DeleteForward, "abcd", 2},
      {"delete between CR and LF removes the pair", "ab\r\ncd", kLineEndCrLf, 3, true, DeleteForward, "abcd", 2},
      {"delete of a lone LF keeps the byte before", "ab\ncd", kLineEndCrLf, 2, true, DeleteForward, "abcd", 2},
      {"delete at the end does nothing", "ab", kLineEndLf, 2, true, DeleteForward, "ab", 2},
      {"insert types at the cursor", "ab", kLineEndLf, 1, true, TypeX, "axb", 2},
      {"overwrite replaces the byte", "ab", kLineEndLf, 0, false, TypeX, "xb", 1},
      {"overwrite at the end appends", "ab", kLineEndLf, 2, false, TypeX, "abx", 3},
      {"overwrite replaces a CR LF pair", "a\r\nb", kLineEndCrLf, 1, false, TypeX, "axb", 2},
      {"typing between CR and LF goes before the CR", "a\r\nb", kLineEndCrLf, 2, true, TypeX, "ax\r\nb", 2},
      {"RETURN in CR/LF mode", "ab", kLineEndCrLf, 1, true, TypeReturn, "a\r\nb", 3},
      {"RETURN in overwrite mode replaces the pair", "a\r\nb", kLineEndCrLf, 1, false, TypeReturn, "a\r\nb", 3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Doc d(c.text, c.mode, c.cursor, c.insert);
    c.op(d.w, d.s);
    EXPECT_EQ(d.w.text, c.expected);
    EXPECT_EQ(d.s.cursor, c.expectedCursor);
  }
}

// The document's own mode stays CR/LF throughout; what RETURN writes depends on returnMode, which
// starts as a copy of it.
TEST(EditorTextTest, ReturnFollowsTheReturnMode) {
  Doc d("ab", kLineEndCrLf, 1);
  CycleReturnMode(d.s);  // CR
  TypeReturn(d.w, d.s);
  EXPECT_EQ(d.w.text, "a\rb");
  CycleReturnMode(d.s);  // LF
  // The cursor is at 2, behind the CR just typed, so the LF lands next to it and the two bytes now
  // read as a pair.
  TypeReturn(d.w, d.s);
  EXPECT_EQ(d.w.text, "a\r\nb");  // a CR then a separate LF
  CycleReturnMode(d.s);
  EXPECT_EQ(d.s.returnMode, kLineEndCrLf);
}

// The mark is the range between markStart and the cursor in either direction. The first one runs
// forward from 6 to 11, the second backward from 15 to 10.
TEST(EditorTextTest, MarkCopyCutPaste) {
  Doc d("hello world", kLineEndLf, 6);
  ToggleMarking(d.w, d.s);
  d.s.cursor = 11;
  CopyMarked(d.w, d.s);
  EXPECT_FALSE(d.s.marking);
  EXPECT_EQ(d.s.clipboard, "world");
  EXPECT_EQ(d.s.clipboardKind, kClipboardCopied);
  d.s.cursor = 0;
  PasteClipboard(d.w, d.s);
  PasteClipboard(d.w, d.s);  // the clipboard stays for further pastes
  EXPECT_EQ(d.w.text, "worldworldhello world");
  // Each paste leaves the cursor behind the five bytes it inserted, so two pastes from 0 end at
  // 10.
  EXPECT_EQ(d.s.cursor, 10);
  // A cut marked backwards: from 15 back to 10.
  d.s.cursor = 15;
  ToggleMarking(d.w, d.s);
  EXPECT_TRUE(d.s.clipboard.empty());  // a new mark discards the clipboard
  d.s.cursor = 10;
  // The cut takes bytes 10 to 15, then deletes the same range: taking them ends marking but leaves
  // markStart in place, so the range can be worked out again.
  CutMarked(d.w, d.s);
  EXPECT_EQ(d.w.text, "worldworld world");
  EXPECT_EQ(d.s.clipboard, "hello");
  EXPECT_EQ(d.s.clipboardKind, kClipboardCut);
  EXPECT_EQ(d.s.cursor, 10);
}

TEST(EditorTextTest, DeletingTheMarkKeepsTheClipboardAndEmptyMarksDoNothing) {
  Doc d("abcdef", kLineEndLf, 1);
  d.s.clipboard = "kept";
  d.s.clipboardKind = kClipboardCopied;
  // Marking is set by hand because ToggleMarking would empty the clipboard that this test wants
  // kept.
  d.s.marking = true;
  d.s.markStart = 1;
  // Mark and cursor are both 1, so the copy gives up before it changes the clipboard or ends
  // marking.
  CopyMarked(d.w, d.s);  // empty range
  EXPECT_TRUE(d.s.marking);
  EXPECT_EQ(d.s.clipboard, "kept");
  d.s.cursor = 4;
  // With marking on, Backspace deletes the range 1 to 4, "bcd", instead of one byte, and puts the
  // cursor at its start.
  Backspace(d.w, d.s);
  EXPECT_EQ(d.w.text, "aef");
  EXPECT_EQ(d.s.cursor, 1);
  EXPECT_FALSE(d.s.marking);
  EXPECT_EQ(d.s.clipboard, "kept");
}

TEST(EditorTextTest, CopyBetweenCrAndLfTakesTheWholePair) {
  Doc d("a\r\nb", kLineEndCrLf, 0);
  ToggleMarking(d.w, d.s);
  d.s.cursor = 2;  // between CR and LF
  // The copy moves the cursor from 2 to 3, past the LF, so the range is 0 to 3 and holds the whole
  // pair.
  CopyMarked(d.w, d.s);
  EXPECT_EQ(d.s.clipboard, "a\r\n");
  d.s.cursor = 2;
  // The paste moves the cursor the other way, from 2 back to 1, and inserts "a\r\n" before the
  // existing pair.
  PasteClipboard(d.w, d.s);  // never splits the pair
  EXPECT_EQ(d.w.text, "aa\r\n\r\nb");
}

// Later line ends of another kind have no effect. A CR as the very last byte has nothing after it
// to form a pair, so it counts as a lone CR.
TEST(EditorTextTest, FirstLineEndDecidesTheConvention) {
  EXPECT_EQ(DetectLineEnd("a\r\nb\nc", 6), kLineEndCrLf);
  EXPECT_EQ(DetectLineEnd("a\rb\r\n", 5), kLineEndCr);
  EXPECT_EQ(DetectLineEnd("a\nb\r\n", 5), kLineEndLf);
  EXPECT_EQ(DetectLineEnd("abc\r", 4), kLineEndCr);
  EXPECT_EQ(DetectLineEnd("abc", 3), kLineEndFree);
}

// The end position adds one to the last line, so the lengths of a row add up to the text's size
// plus one: 100 bytes give 71 + 30. Exactly 71 bytes fill a line, which leaves a second line
// holding nothing but the end position.
TEST(EditorLayoutTest, DisplayLines) {
  const struct {
    const char* name;
    std::string text;
    int mode;
    std::vector<int> lengths;
  } cases[] = {
      {"100 bytes wrap after 71", std::string(100, 'a'), kLineEndLf, {71, 30}},
      {"exactly 71 bytes", std::string(71, 'a'), kLineEndLf, {71, 1}},
      {"CR ends a line in CR mode", "ab\rc", kLineEndCr, {3, 2}},
      {"CR is inside the line in LF mode", "ab\rc", kLineEndLf, {5}},
      {"CR LF ends at the LF", "ab\r\nc\n", kLineEndCrLf, {4, 2, 1}},
      {"empty text", "", kLineEndCrLf, {1}},
      {"NUL bytes inside are ordinary bytes", std::string("a\0b\nc", 5), kLineEndLf, {4, 2}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Doc d(c.text, c.mode, 0);
    LayoutText(d.w, d.s);
    std::vector<int> lengths;
    for (int i = 0; i < DisplayLineCount(d.s); ++i) lengths.push_back(DisplayLineLength(d.w, d.s, i));
    EXPECT_EQ(lengths, c.lengths);
  }
}

TEST(EditorLayoutTest, VerticalMovesKeepTheColumnOrTakeTheLineEnd) {
  // Line 0: 60 bytes + LF; line 1: 9 bytes + LF; line 2: 60 bytes.
  const std::string text = std::string(60, 'a') + "\n" + std::string(9, 'b') + "\n" + std::string(60, 'c');
  Doc d(text, kLineEndLf, 50);
  MoveLines(d.w, d.s, -1);
  LayoutText(d.w, d.s);
  EXPECT_EQ(d.s.cursor, 61 + 9);  // the LF of the 10-byte line
  MoveLines(d.w, d.s, -1);
  LayoutText(d.w, d.s);
  // The column comes from where the cursor stands now, 9, and not from the 50 it had before the
  // short line.
  EXPECT_EQ(d.s.cursor, 71 + 9);  // column 9 of the last line
  MoveLines(d.w, d.s, 1);
  LayoutText(d.w, d.s);
  EXPECT_EQ(d.s.cursor, 61 + 9);
  // Two moves down from the last line: the cursor stops at the end, the rest is dropped.
  MoveLines(d.w, d.s, -1);
  LayoutText(d.w, d.s);
  // The first move finds no line below and goes to the end position; the second must not stay
  // pending, or it would act on a later pass.
  MoveLines(d.w, d.s, -2);
  LayoutText(d.w, d.s);
  EXPECT_EQ(d.s.cursor, static_cast<int>(text.size()));
  EXPECT_EQ(d.s.pendingMoves, 0);
  d.s.lineStartRequest = true;
  LayoutText(d.w, d.s);
  EXPECT_EQ(d.s.cursor, 71);
  d.s.lineEndRequest = true;
  LayoutText(d.w, d.s);
  EXPECT_EQ(d.s.cursor, 131);  // the end position of the last line
}

// Sixty 5-byte lines make 61 display lines, the last one empty. With 22 visible lines a page is 21
// moves, which keeps one line of overlap.
TEST(EditorLayoutTest, PageMovesServeOneLinePerPassAndScroll) {
  std::string text;
  for (int i = 0; i < 60; ++i) text += "line\n";
  Doc d(text, kLineEndLf, 0);
  PageDown(d.w, d.s);
  EXPECT_EQ(d.s.pendingMoves, -21);
  LayoutText(d.w, d.s);
  EXPECT_EQ(d.s.cursor, 5);
  for (int i = 0; i < 20; ++i) LayoutText(d.w, d.s);
  EXPECT_EQ(d.s.cursor, 21 * 5);
  EXPECT_EQ(d.s.firstVisibleLine, 0);  // line 22 (from 1) is the last one shown
  MoveLines(d.w, d.s, -1);
  LayoutText(d.w, d.s);
  EXPECT_EQ(d.s.firstVisibleLine, 1);
  EXPECT_EQ(d.s.firstVisibleOffset, 5);
  // Editing rebuilds the table.
  d.s.cursor = 0;
  // The added LF raises the count from 61 to 62, which shows that the edit made the old table
  // invalid.
  TypeReturn(d.w, d.s);
  LayoutText(d.w, d.s);
  EXPECT_EQ(DisplayLineCount(d.s), 62);
}

// A vertical move is 20 cells, as in 45 to 25, and the corners wrap between top and bottom. Cells
// 5 and 85 have no cell beyond them and go to the corners 0 and 99.
TEST(EditorKeysTest, PanelMovesAndCells) {
  EXPECT_EQ(KeyCellAbove(5), 0);
  EXPECT_EQ(KeyCellAbove(0), 80);
  EXPECT_EQ(KeyCellAbove(19), 99);
  EXPECT_EQ(KeyCellAbove(45), 25);
  EXPECT_EQ(KeyCellBelow(85), 99);
  EXPECT_EQ(KeyCellBelow(99), 19);
  EXPECT_EQ(KeyCellBelow(80), 0);
  EXPECT_EQ(KeyCellCharacter(2), '0');
  EXPECT_EQ(KeyCellCharacter(4), 'A');
  EXPECT_EQ(KeyCellCharacter(20 + 17), '.');
  EXPECT_EQ(KeyCellCharacter(80 + 18), '\'');
  EXPECT_EQ(KeyCellCharacter(19), 0);
}

// One document goes through the pad and then the keyboard, so each step starts from the text and
// cursor the last one left.
TEST(EditorKeysTest, PadAndKeyboardEdit) {
  Doc d("", kLineEndLf, 0);
  const uint32_t ok = 0x2000, cancel = 0x4000;  // Circle, Cross
  // Select opens the panel on cell 2 with 6 lines fewer; Right twice then OK types "A".
  HandleEditorButtons(&d.w, d.s, 0x0001 /*Select*/, ok, cancel);
  EXPECT_TRUE(d.s.keyPanelOpen);
  EXPECT_EQ(d.s.visibleLines, 16);
  HandleEditorButtons(&d.w, d.s, 0x0020 /*Right*/, ok, cancel);
  HandleEditorButtons(&d.w, d.s, 0x0020, ok, cancel);
  HandleEditorButtons(&d.w, d.s, ok, ok, cancel);
  // Setting the cell directly saves walking the panel to it.
  d.s.keyCell = 99;
  HandleEditorButtons(&d.w, d.s, ok, ok, cancel);  // RETURN in LF mode
  d.s.keyCell = 79;
  HandleEditorButtons(&d.w, d.s, ok, ok, cancel);  // SPACE
  EXPECT_EQ(d.w.text, "A\n ");
  HandleEditorButtons(&d.w, d.s, cancel, ok, cancel);  // backspace
  EXPECT_EQ(d.w.text, "A\n");
  EXPECT_EQ(HandleEditorButtons(&d.w, d.s, 0x0800 /*R1*/, ok, cancel), kEditorMenu);
  // The keyboard: typing, Ctrl+B mark, Left, Ctrl+X cut, Ctrl+V paste, Escape leaves.
  for (char c : std::string("hi")) HandleEditorKey(&d.w, d.s, c);
  // The mark is set at 4, behind "hi"; two Lefts bring the cursor to 2, so the cut takes exactly
  // those two bytes.
  HandleEditorKey(&d.w, d.s, 2);
  HandleEditorKey(&d.w, d.s, kEscapedKey + 42);
  HandleEditorKey(&d.w, d.s, kEscapedKey + 42);
  HandleEditorKey(&d.w, d.s, 24);
  EXPECT_EQ(d.w.text, "A\n");
  HandleEditorKey(&d.w, d.s, kEscapedKey + 36);  // Home
  // LayoutText serves line start requests, so it runs before the paste. The cursor is already at
  // 2, the start of the last line.
  LayoutText(d.w, d.s);
  HandleEditorKey(&d.w, d.s, 22);
  EXPECT_EQ(d.w.text, "A\nhi");
  HandleEditorKey(&d.w, d.s, kEscapedKey + 35);  // Insert off
  d.s.cursor = 0;
  HandleEditorKey(&d.w, d.s, 'B');
  EXPECT_EQ(d.w.text, "B\nhi");
  EXPECT_EQ(HandleEditorKey(&d.w, d.s, kEscapedKey + 27), kEditorLeave);
  // Keys are also accepted with no document, where the window pointer is null.
  EXPECT_EQ(HandleEditorKey(nullptr, d.s, kEscapedKey + 1), kEditorMenu);
}

}  // namespace
