#include "main/editor/editor_draw.h"

#include <cstdio>
#include <cstring>

#include "main/display/screen.h"
#include "main/display/screen_template.h"
#include "main/display/scroll_bar.h"
#include "main/display/text.h"
#include "main/display/ui_strings.h"
#include "main/editor/editor_keys.h"
#include "main/editor/editor_layout.h"
#include "main/platform/draw_log.h"
#include "main/startup/input.h"

namespace {

constexpr int kPanelWidth = 350;
constexpr int kPanelCellStep = 20;
constexpr int kPanelRowStep = 18;
constexpr int kPanelLabelRoom = 136;  // left of the grid: two label columns
constexpr int kPanelRightRoom = 84;   // right of the grid: the last label column

// A run of plain bytes in one colour, drawn glyph by glyph at 8 pixels each and logged
// as one text run.
void DrawRun(const char* bytes, int length, int x, int y, uint64_t colour) {
  if (length <= 0) return;
  DrawLogGlyphsBegin();
  for (int i = 0; i < length; ++i) DrawGlyphPixels(static_cast<unsigned char>(bytes[i]), x + 8 * i, y, colour);
  DrawLogGlyphsEnd();
  DrawLogText(x, AlignGlyphY(y), colour, bytes, length);
}

// Gives the glyph that makes a control byte visible and sets its colour; with -1 the caller's
// colour is left as it was.
int SymbolGlyph(char byte, uint64_t* colour) {
  switch (byte) {
    case '\n': *colour = kEditorLineEndColour; return kGlyphLf;
    case '\r': *colour = kEditorLineEndColour; return kGlyphCr;
    case '\t': *colour = kEditorTabColour; return kGlyphTab;
    case '\0': *colour = kEditorEndColour; return kGlyphTextEnd;  // a NUL inside the text
    default: return -1;
  }
}

void DrawTextArea(EditorSession& e, const EditorWindow& w) {
  EditorState& s = e.state;
  FillRect(kEditorPaper, 16, frameTopY, screenWidth - 16, frameBottomY);
  // The pass has laid the text out already (serving its one pending move); only a text
  // changed since then, as under the menu, needs its line table here.
  if (!s.layoutValid) LayoutText(w, s);
  // The marked range is half-open, whichever way the cursor went: mark 5 and cursor 2 cover bytes
  // 2 to 4. With marking off, -1 and -1 match no position.
  int markFrom = -1, markTo = -1;
  if (s.marking) {
    markFrom = s.markStart < s.cursor ? s.markStart : s.cursor;
    markTo = s.markStart < s.cursor ? s.cursor : s.markStart;
  }
  // Bit 4 of the counter hides the cursor for 16 counts, then shows it for 16.
  const bool cursorShown = (s.blinkCounter & 0x10) != 0;
  const int length = TextLength(w);
  const char* text = w.text.c_str();
  for (int row = 0; row < s.visibleLines; ++row) {
    const int line = s.firstVisibleLine + row;
    if (line >= DisplayLineCount(s)) break;
    const int start = DisplayLineStart(s, line), count = DisplayLineLength(w, s, line);
    const int y = listTopY + 16 * row;
    int runStart = start;
    // Draws the plain bytes gathered before until and skips until itself, which the loop draws as
    // a cell of its own. For a, b, tab, c the tab at 2 flushes "ab" at menuX, and "c" starts the
    // next run at menuX + 24.
    const auto flush = [&](int until) {
      DrawRun(text + runStart, until - runStart, menuX + 8 * (runStart - start), y, kEditorInk);
      runStart = until + 1;
    };
    for (int at = start; at < start + count; ++at) {
      const int x = menuX + 8 * (at - start);
      if (at == s.cursor && cursorShown)
        DrawGlyph(kGlyphTextCursor, x - 4, y, s.insertMode ? kEditorInsertCursor : kEditorOverwriteCursor);
      uint64_t colour = kEditorInk;
      // The last display line has one position past the text, where at equals length. That is
      // tested first, since the byte there is the string's terminator and not part of the text.
      const int symbol = at == length ? kGlyphTextEnd : SymbolGlyph(text[at], &colour);
      if (at == length) colour = kEditorEndColour;
      const bool marked = at >= markFrom && at < markTo;
      if (symbol < 0 && !marked) continue;
      flush(at);
      // A marked control byte shows its symbol without the mark box, because this branch comes
      // first.
      if (symbol >= 0) {
        DrawGlyph(symbol, x, y, colour);
      } else {
        FillRect(kEditorMarkBox, x, y, x + 8, y + 16);
        DrawRun(text + at, 1, x, y, kEditorPaper);
      }
    }
    // Draws the plain tail. A line whose last cell was drawn on its own has none, as flush then
    // left runStart at start + count.
    if (runStart < start + count) flush(start + count);
  }
  DrawScrollBar(s.firstVisibleLine, s.visibleLines, DisplayLineCount(s));
}

void DrawKeyPanel(const EditorState& s) {
  const int gridX = (screenWidth - kPanelWidth) / 2;
  const int y0 = listBottomY - 98;
  FillPopup(GuiColour(1), gridX - kPanelLabelRoom, y0, gridX + kPanelWidth + kPanelRightRoom, listBottomY);
  DrawFrame(gridX - kPanelLabelRoom, y0, gridX + kPanelWidth + kPanelRightRoom, listBottomY, GuiColour(2));
  for (int cell = 0; cell < kKeyCellCount; ++cell) {
    const int row = cell / kKeyPanelColumns, column = cell % kKeyPanelColumns;
    const int y = y0 + 4 + kPanelRowStep * row;
    int x;
    // Columns 2 to 18 hold characters 20 pixels apart inside the grid; label columns 0, 1 and 19
    // lie outside it. Cell 45 is row 2, column 5, so it sits at gridX + 70 and y0 + 40.
    if (column == 0) x = gridX - kPanelLabelRoom + 14;
    else if (column == 1) x = gridX - kPanelLabelRoom + 62;
    else if (column == 19) x = gridX + kPanelWidth + 4;
    else x = gridX + 10 + kPanelCellStep * (column - 2);
    bool on = false;
    if (cell == 0) on = s.marking;
    if (cell == 20) on = s.clipboardKind == kClipboardCopied;
    if (cell == 40) on = s.clipboardKind == kClipboardCut;
    if (cell == 19) on = s.insertMode;
    const uint64_t colour = GuiColour(on ? 3 : 4);
    const char c = KeyCellCharacter(cell);
    if (c != 0) {
      const char one[2] = {c, '\0'};
      if (c != ' ') PrintText(one, x, y, colour, true);
    } else {
      PrintText(KeyCellLabel(s, cell), x, y, colour, true);
    }
    if (cell == s.keyCell) DrawGlyph(kGlyphCursor, x - 10, y, GuiColour(3));
  }
}

}  // namespace

void EditorTitle(EditorSession& e, char* out, int size) {
  const EditorWindow* w = CurrentDocument(e);
  if (w == nullptr)
    std::snprintf(out, static_cast<size_t>(size), "%s", UiString(279));
  else
    std::snprintf(out, static_cast<size_t>(size), "%s : %s", UiString(279), w->isNew ? UiString(252) : w->path);
}

void EditorHelpLine(EditorSession& e, bool keyboard, char* out, int size) {
  const EditorState& s = e.state;
  const size_t n = static_cast<size_t>(size);
  const bool document = CurrentDocument(e) != nullptr;
  if (s.keyPanelOpen) {
    // The literals are split after \xFF because a hex escape would otherwise take in the digit
    // that follows. The arguments keep one order; swapKeys only exchanges the 0 and 1 in front of
    // texts 82 and 83.
    std::snprintf(out, n,
                  swapKeys ? "R1:%s \xFF" "3:%s \xFF" "1:%s \xFF" "0:%s L2:%s R2:%s Sel:%s"
                           : "R1:%s \xFF" "3:%s \xFF" "0:%s \xFF" "1:%s L2:%s R2:%s Sel:%s",
                  UiString(75), UiString(77), UiString(82), UiString(83), UiString(67), UiString(68),
                  UiString(92));
  } else if (keyboard && document) {
    // Any mode other than CR alone or LF alone is shown with text 85.
    const int returnName = s.returnMode == kLineEndCr ? 86 : s.returnMode == kLineEndLf ? 87 : 85;
    std::snprintf(out, n,
                  "F1/R1:%s Esc/\xFF" "3:%s Ctrl+ b:%s: %s x:%s c:%s v:%s r:%s %s:%s",
                  UiString(75), UiString(77), UiString(84), UiString(s.marking ? 89 : 90), UiString(141),
                  UiString(140), UiString(142), UiString(returnName), UiString(88),
                  UiString(s.insertMode ? 89 : 90));
  } else if (keyboard) {
    std::snprintf(out, n, "F1/R1:%s Esc/\xFF" "3:%s", UiString(75), UiString(77));
  } else if (document) {
    std::snprintf(out, n, "R1:%s \xFF" "3:%s Select:%s", UiString(75), UiString(77), UiString(91));
  } else {
    std::snprintf(out, n, "R1:%s \xFF" "3:%s", UiString(75), UiString(77));
  }
}

void DrawEditorScreen(EditorSession& e, const char* helpLine) {
  ClearScreen(GuiColour(1));
  const EditorWindow* w = CurrentDocument(e);
  if (w != nullptr) DrawTextArea(e, *w);
  // The panel lies over the lower text lines, so it is drawn after them.
  if (w != nullptr && e.state.keyPanelOpen) DrawKeyPanel(e.state);
  char title[kPathSize + 64];
  EditorTitle(e, title, sizeof title);
  DrawScreenTemplate(title, helpLine);
}
