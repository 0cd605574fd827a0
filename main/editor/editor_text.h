// The text editor's documents and editing state, and the editing operations on them:
// typing, RETURN, backspace, Delete, marking, copy, cut and paste. Each document keeps
// its own line-end convention; pasted and typed bytes are never converted.
#pragma once

#include <string>
#include <vector>

#include "main/config/settings.h"

constexpr int kEditorWindowCount = 10;

// Line-end modes of a document (0 for a free window) and of RETURN.
constexpr int kLineEndFree = 0;
constexpr int kLineEndCrLf = 1;
constexpr int kLineEndCr = 2;
constexpr int kLineEndLf = 3;

struct EditorWindow {
  char path[kPathSize] = "";
  std::string text;  // the document; its buffer stays NUL-terminated
  int lineEndMode = kLineEndFree;
  bool isNew = false;
  bool inUse = false;
  bool saved = true;
};

constexpr int kClipboardEmpty = 0;
constexpr int kClipboardCopied = 1;
constexpr int kClipboardCut = 2;

struct EditorState {
  int currentWindow = 0;
  int windowsInUse = 0;
  int cursor = 0;
  int columns = 71;
  int visibleLines = 22;
  // Display lines: where each starts; the line table is rebuilt whenever the text or
  // the window changed (layoutValid false), so scrolling through a long text costs a
  // search, not a walk of the whole text.
  std::vector<int> lineStarts;
  bool layoutValid = false;
  int firstVisibleLine = 0;
  int firstVisibleOffset = 0;
  int pendingMoves = 0;  // positive: up one display line per pass; negative: down
  bool lineStartRequest = false;
  bool lineEndRequest = false;
  bool insertMode = true;
  int returnMode = kLineEndCrLf;
  bool marking = false;
  int markStart = 0;
  std::string clipboard;
  int clipboardKind = kClipboardEmpty;
  bool keyPanelOpen = false;
  int keyCell = 2;
  int blinkCounter = 0;
};

inline int TextLength(const EditorWindow& w) { return static_cast<int>(w.text.size()); }

// The state as New, Open, Close and choosing a window leave it; the clipboard stays.
// visibleLines is the screen's count of text lines with the key panel closed.
void ResetEditorState(EditorState& state, const EditorWindow& window, int visibleLines);

// The convention the first line end of a text decides (CR LF, lone CR, lone LF), or
// kLineEndFree when the text holds none.
int DetectLineEnd(const char* text, int length);

void TypeByte(EditorWindow& w, EditorState& s, char byte);
void TypeReturn(EditorWindow& w, EditorState& s);
void Backspace(EditorWindow& w, EditorState& s);
void DeleteForward(EditorWindow& w, EditorState& s);
void ToggleMarking(EditorWindow& w, EditorState& s);
void CopyMarked(EditorWindow& w, EditorState& s);
void CutMarked(EditorWindow& w, EditorState& s);
void PasteClipboard(EditorWindow& w, EditorState& s);
// RETURN's line end cycles CR/LF -> CR -> LF -> CR/LF.
void CycleReturnMode(EditorState& s);

// Cursor moves with the limits of the controller and keyboard keys.
void CursorLeft(const EditorWindow& w, EditorState& s);
void CursorRight(const EditorWindow& w, EditorState& s);
void MoveLines(const EditorWindow& w, EditorState& s, int linesUp);  // negative: down
void PageUp(const EditorWindow& w, EditorState& s);
void PageDown(const EditorWindow& w, EditorState& s);
