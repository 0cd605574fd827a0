// The editor's ten documents and the editing state of the current one.
#pragma once

#include "main/editor/editor_text.h"

struct EditorSession {
  EditorWindow windows[kEditorWindowCount];
  EditorState state;
};

// Text lines of the screen with the key panel closed (22 NTSC, 26 PAL).
int EditorVisibleLines();
// All windows free and the state reset (the clipboard emptied).
void StartEditorSession(EditorSession& e);
void ResetEditorStateFor(EditorSession& e);
int CountWindowsInUse(const EditorSession& e);
// A window in use holds a document not saved since New or Open.
bool HoldsUnsavedDocument(const EditorSession& e);
// The current window when it holds a document, else null.
EditorWindow* CurrentDocument(EditorSession& e);
// A window back to free: no text, no path, no line-end mode, counted as saved.
void FreeWindow(EditorWindow& w);
