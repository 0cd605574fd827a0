#include "main/editor/editor_text.h"

#include <algorithm>

namespace {

const char* LineEndBytes(int mode) {
  if (mode == kLineEndCr) return "\r";
  if (mode == kLineEndLf) return "\n";
  return "\r\n";
}

bool CrLfAt(const EditorWindow& w, int at) {
  return at >= 0 && at + 1 < TextLength(w) && w.text[at] == '\r' && w.text[at + 1] == '\n';
}

// In CR/LF mode a cursor may stop between the CR and the LF of a pair.
bool BetweenCrLf(const EditorWindow& w, const EditorState& s) {
  return w.lineEndMode == kLineEndCrLf && CrLfAt(w, s.cursor - 1);
}

void Edited(EditorState& s) {
  s.layoutValid = false;
  s.blinkCounter = 0;
}

void Replace(EditorWindow& w, EditorState& s, int at, int count, const std::string& bytes) {
  if (count > 0) w.text.erase(static_cast<size_t>(at), static_cast<size_t>(count));
  if (!bytes.empty()) w.text.insert(static_cast<size_t>(at), bytes);
  Edited(s);
}

// Writes bytes at the cursor: inserted in insert mode or at the end, else over the byte
// (or the CR LF pair) under the cursor. The cursor moves past them.
void WriteAtCursor(EditorWindow& w, EditorState& s, const std::string& bytes) {
  if (BetweenCrLf(w, s)) --s.cursor;
  int replaced = 0;
  if (!s.insertMode && s.cursor < TextLength(w))
    replaced = (w.lineEndMode == kLineEndCrLf && CrLfAt(w, s.cursor)) ? 2 : 1;
  Replace(w, s, s.cursor, replaced, bytes);
  s.cursor += static_cast<int>(bytes.size());
}

void MarkedRange(const EditorWindow& w, const EditorState& s, int* start, int* end) {
  const int length = TextLength(w);
  *start = std::clamp(std::min(s.markStart, s.cursor), 0, length);
  *end = std::clamp(std::max(s.markStart, s.cursor), 0, length);
}

// Deletes the marked bytes; marking ends. false when the range is empty.
bool DeleteMarked(EditorWindow& w, EditorState& s) {
  int start = 0, end = 0;
  MarkedRange(w, s, &start, &end);
  if (start == end) return false;
  Replace(w, s, start, end - start, std::string());
  s.cursor = start;
  s.marking = false;
  return true;
}

bool TakeMarked(EditorWindow& w, EditorState& s, int kind) {
  if (!s.marking) return false;
  if (BetweenCrLf(w, s)) ++s.cursor;
  int start = 0, end = 0;
  MarkedRange(w, s, &start, &end);
  if (start == end) return false;
  s.clipboard.assign(w.text, static_cast<size_t>(start), static_cast<size_t>(end - start));
  s.clipboardKind = kind;
  s.marking = false;
  return true;
}

}  // namespace

void ResetEditorState(EditorState& s, const EditorWindow& window, int visibleLines) {
  s.lineStarts.clear();
  s.layoutValid = false;
  s.columns = 71;
  s.visibleLines = visibleLines;
  s.keyCell = 2;
  s.insertMode = true;
  s.returnMode = window.lineEndMode == kLineEndFree ? kLineEndCrLf : window.lineEndMode;
  s.cursor = 0;
  s.firstVisibleLine = 0;
  s.firstVisibleOffset = 0;
  s.pendingMoves = 0;
  s.lineStartRequest = s.lineEndRequest = false;
  s.keyPanelOpen = false;
  s.marking = false;
  s.blinkCounter = 0;
}

int DetectLineEnd(const char* text, int length) {
  for (int i = 0; i < length; ++i) {
    if (text[i] == '\n') return kLineEndLf;
    if (text[i] == '\r') return (i + 1 < length && text[i + 1] == '\n') ? kLineEndCrLf : kLineEndCr;
  }
  return kLineEndFree;
}

void TypeByte(EditorWindow& w, EditorState& s, char byte) { WriteAtCursor(w, s, std::string(1, byte)); }

void TypeReturn(EditorWindow& w, EditorState& s) { WriteAtCursor(w, s, LineEndBytes(s.returnMode)); }

void Backspace(EditorWindow& w, EditorState& s) {
  if (s.cursor <= 0) return;
  if (s.marking) {
    DeleteMarked(w, s);
    return;
  }
  if (BetweenCrLf(w, s)) ++s.cursor;
  const int count = (w.lineEndMode == kLineEndCrLf && CrLfAt(w, s.cursor - 2)) ? 2 : 1;
  s.cursor -= count;
  Replace(w, s, s.cursor, count, std::string());
}

// A lone LF under the cursor in CR/LF mode is deleted on its own: the byte before it
// belongs to the line and is kept.
void DeleteForward(EditorWindow& w, EditorState& s) {
  if (s.cursor >= TextLength(w)) return;
  if (s.marking) {
    DeleteMarked(w, s);
    return;
  }
  if (BetweenCrLf(w, s)) --s.cursor;
  const int count = (w.lineEndMode == kLineEndCrLf && CrLfAt(w, s.cursor)) ? 2 : 1;
  Replace(w, s, s.cursor, count, std::string());
}

void ToggleMarking(EditorWindow& w, EditorState& s) {
  if (s.marking) {
    s.marking = false;
    return;
  }
  if (BetweenCrLf(w, s)) --s.cursor;
  s.clipboard.clear();
  s.clipboard.shrink_to_fit();
  s.clipboardKind = kClipboardEmpty;
  s.marking = true;
  s.markStart = s.cursor;
}

void CopyMarked(EditorWindow& w, EditorState& s) { TakeMarked(w, s, kClipboardCopied); }

void CutMarked(EditorWindow& w, EditorState& s) {
  if (!TakeMarked(w, s, kClipboardCut)) return;
  int start = 0, end = 0;
  MarkedRange(w, s, &start, &end);
  Replace(w, s, start, end - start, std::string());
  s.cursor = start;
}

// In CR/LF mode a paste never splits a CR LF pair: a cursor on the pair's LF goes back
// onto its CR first.
void PasteClipboard(EditorWindow& w, EditorState& s) {
  if (s.clipboard.empty()) return;
  if (BetweenCrLf(w, s)) --s.cursor;
  Replace(w, s, s.cursor, 0, s.clipboard);
  s.cursor += static_cast<int>(s.clipboard.size());
}

void CycleReturnMode(EditorState& s) { s.returnMode = s.returnMode >= kLineEndLf ? kLineEndCrLf : s.returnMode + 1; }

void CursorLeft(const EditorWindow&, EditorState& s) {
  if (s.cursor > 0) --s.cursor;
}

void CursorRight(const EditorWindow& w, EditorState& s) {
  if (s.cursor < TextLength(w)) ++s.cursor;
}

void MoveLines(const EditorWindow& w, EditorState& s, int linesUp) {
  if (linesUp > 0 && s.cursor > 0) s.pendingMoves += linesUp;
  if (linesUp < 0 && s.cursor < TextLength(w)) s.pendingMoves += linesUp;
}

void PageUp(const EditorWindow& w, EditorState& s) { MoveLines(w, s, s.visibleLines - 1); }
void PageDown(const EditorWindow& w, EditorState& s) { MoveLines(w, s, -(s.visibleLines - 1)); }
