/*
 * Turns controller buttons, panel cells and keyboard codes into the same editing calls on the
 * current window and its state. Each handler carries out at most one action per call and returns
 * whether to stay, open the menu or leave. Opening the panel changes what the buttons mean: the
 * arrows then move the selected cell, and L2 and R2 move the cursor. Home and End only set request
 * flags, which LayoutText serves when it next runs.
 */
#include "main/editor/editor_keys.h"

#include "main/display/ui_strings.h"
#include "main/startup/input.h"

namespace {

// Columns 0, 1 and 19 are padding for the command cells, so a cell number splits into row and
// column by 20: cell 22 is row 1, column 2, the '2'.
constexpr const char kPanelCharacters[5][kKeyPanelColumns + 1] = {
    "  01ABCDEFGHIJKLM:; ", "  23NOPQRSTUVWXYZ., ", "  45abcdefghijklm() ",
    "  67nopqrstuvwxyz[] ", "  89+-=!#   $%&@_^' ",
};

// UI strings of the command cells: column 0, column 1 and column 19, top to bottom.
constexpr int kColumn0Labels[5] = {262, 263, 264, 265, 270};  // MARK COPY CUT PASTE HOME
constexpr int kColumn1Labels[5] = {266, 267, 268, 269, 271};  // LINE UP ... END
constexpr int kReturnModeLabels[4] = {273, 273, 274, 275};    // RET CR/LF, RET CR, RET LF
// The 0 is a filler: row 1 takes its text from kReturnModeLabels instead.
constexpr int kColumn19Labels[5] = {272, 0, 276, 277, 278};   // INSERT, RET, TAB SPACE RETURN

void ToggleInsert(EditorState& s) { s.insertMode = !s.insertMode; }

}  // namespace

char KeyCellCharacter(int cell) {
  if (cell < 0 || cell >= kKeyCellCount) return 0;
  const int column = cell % kKeyPanelColumns;
  if (column < 2 || column == 19) return 0;
  return kPanelCharacters[cell / kKeyPanelColumns][column];
}

// The cell must be 0 to 99, since its row indexes the label arrays unchecked.
const char* KeyCellLabel(const EditorState& s, int cell) {
  const int row = cell / kKeyPanelColumns, column = cell % kKeyPanelColumns;
  if (column == 0) return UiString(kColumn0Labels[row]);
  if (column == 1) return UiString(kColumn1Labels[row]);
  if (column == 19) return UiString(row == 1 ? kReturnModeLabels[s.returnMode & 3] : kColumn19Labels[row]);
  return "";
}

int KeyCellAbove(int cell) {
  if (cell == 0) return 80;
  if (cell == 19) return 99;
  // Apart from the two wrapping corners, the top row goes to cell 0: 5 gives -15, which becomes 0.
  return cell - 20 < 0 ? 0 : cell - 20;
}

int KeyCellBelow(int cell) {
  if (cell == 99) return 19;
  if (cell == 80) return 0;
  // Likewise the rest of the bottom row goes to cell 99: 85 gives 105, which is past the end.
  return cell + 20 > 99 ? 99 : cell + 20;
}

void OpenKeyPanel(EditorState& s) {
  // Opening twice would take the panel's lines off visibleLines twice, while CloseKeyPanel gives
  // them back once.
  if (s.keyPanelOpen) return;
  s.keyPanelOpen = true;
  s.keyCell = 2;
  s.visibleLines -= kKeyPanelLineCost;
}

void CloseKeyPanel(EditorState& s) {
  if (!s.keyPanelOpen) return;
  s.keyPanelOpen = false;
  s.visibleLines += kKeyPanelLineCost;
}

void PressKeyCell(EditorWindow& w, EditorState& s) {
  switch (s.keyCell) {
    case 0: ToggleMarking(w, s); return;
    case 20: CopyMarked(w, s); return;
    case 40: CutMarked(w, s); return;
    case 60: PasteClipboard(w, s); return;
    case 80: s.lineStartRequest = true; return;
    case 1: MoveLines(w, s, 1); return;
    case 21: MoveLines(w, s, -1); return;
    case 41: PageUp(w, s); return;
    case 61: PageDown(w, s); return;
    case 81: s.lineEndRequest = true; return;
    case 19: ToggleInsert(s); return;
    case 39: CycleReturnMode(s); return;
    case 59: TypeByte(w, s, '\t'); return;
    case 79: TypeByte(w, s, ' '); return;
    case 99: TypeReturn(w, s); return;
    default: break;
  }
  const char c = KeyCellCharacter(s.keyCell);
  if (c != 0) TypeByte(w, s, c);
}

EditorAction HandleEditorButtons(EditorWindow* document, EditorState& s, uint32_t pressed,
                                 uint32_t okButton, uint32_t cancelButton) {
  if (pressed == 0) return kEditorStay;
  if (document == nullptr) {
    if (pressed & kButtonR1) return kEditorMenu;
    if (pressed & kButtonTriangle) return kEditorLeave;
    return kEditorStay;
  }
  EditorWindow& w = *document;
  if (!s.keyPanelOpen) {
    // The first match wins, so buttons pressed together do one thing, chosen by this order.
    if (pressed & kButtonUp) MoveLines(w, s, 1);
    else if (pressed & kButtonDown) MoveLines(w, s, -1);
    else if (pressed & kButtonLeft) CursorLeft(w, s);
    else if (pressed & kButtonRight) CursorRight(w, s);
    else if (pressed & kButtonL2) PageUp(w, s);
    else if (pressed & kButtonR2) PageDown(w, s);
    else if (pressed & kButtonSelect) OpenKeyPanel(s);
    else if (pressed & kButtonR1) return kEditorMenu;
    else if (pressed & kButtonTriangle) return kEditorLeave;
    return kEditorStay;
  }
  // Left and right run through all 100 cells in reading order, so right goes from 19 to 20 and
  // from 99 to 0.
  if (pressed & kButtonLeft) s.keyCell = s.keyCell == 0 ? 99 : s.keyCell - 1;
  else if (pressed & kButtonRight) s.keyCell = s.keyCell == 99 ? 0 : s.keyCell + 1;
  else if (pressed & kButtonUp) s.keyCell = KeyCellAbove(s.keyCell);
  else if (pressed & kButtonDown) s.keyCell = KeyCellBelow(s.keyCell);
  else if (pressed & kButtonL2) CursorLeft(w, s);
  else if (pressed & kButtonR2) CursorRight(w, s);
  else if (pressed & kButtonSelect) CloseKeyPanel(s);
  else if (pressed & cancelButton) Backspace(w, s);
  else if (pressed & okButton) PressKeyCell(w, s);
  else if (pressed & kButtonR1) return kEditorMenu;
  else if (pressed & kButtonTriangle) return kEditorLeave;
  return kEditorStay;
}

EditorAction HandleEditorKey(EditorWindow* document, EditorState& s, int key) {
  // Menu and leave are tested before the document, so both keys work in an empty window.
  if (key == kEscapedKey + 1) return kEditorMenu;     // F1
  if (key == kEscapedKey + 27) return kEditorLeave;   // Escape
  if (key <= 0 || document == nullptr) return kEditorStay;
  EditorWindow& w = *document;
  // The Ctrl shortcuts arrive as the letter's place in the alphabet: Ctrl+B is 2 and Ctrl+X is 24.
  switch (key) {
    case 2: ToggleMarking(w, s); break;
    case 3: CopyMarked(w, s); break;
    case 7: Backspace(w, s); break;
    case 10: TypeReturn(w, s); break;
    case 18: CycleReturnMode(s); break;
    case 22: PasteClipboard(w, s); break;
    case 24: CutMarked(w, s); break;
    case kEscapedKey + 35: ToggleInsert(s); break;
    case kEscapedKey + 36: s.lineStartRequest = true; break;
    case kEscapedKey + 37: PageUp(w, s); break;
    case kEscapedKey + 38: DeleteForward(w, s); break;
    case kEscapedKey + 39: s.lineEndRequest = true; break;
    case kEscapedKey + 40: PageDown(w, s); break;
    case kEscapedKey + 41: CursorRight(w, s); break;
    case kEscapedKey + 42: CursorLeft(w, s); break;
    case kEscapedKey + 43: MoveLines(w, s, -1); break;
    case kEscapedKey + 44: MoveLines(w, s, 1); break;
    default:
      // Bytes not listed above are typed as they are, a tab (9) included; unlisted escaped codes
      // do nothing.
      if (key < kEscapedKey) TypeByte(w, s, static_cast<char>(key));
      break;
  }
  return kEditorStay;
}
