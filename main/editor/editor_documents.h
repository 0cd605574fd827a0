// The editor's ten documents and what the editor menu does with them: New, Open,
// Close, Save and Save As, each ending with its message and a pause.
#pragma once

#include "main/editor/editor_text.h"

struct EditorSession {
  EditorWindow windows[kEditorWindowCount];
  EditorState state;
};

constexpr int kEditorMessagePauseMillis = 1500;

// Text lines of the screen with the key panel closed (22 NTSC, 26 PAL).
int EditorVisibleLines();
// All windows free and the state reset (the clipboard emptied).
void StartEditorSession(EditorSession& e);
void ResetEditorStateFor(EditorSession& e);
int CountWindowsInUse(const EditorSession& e);
// The current window when it holds a document, else null.
EditorWindow* CurrentDocument(EditorSession& e);

bool NewDocument(EditorSession& e, int window);
bool OpenDocument(EditorSession& e, int window);
void CloseDocument(EditorSession& e, int window);
bool SaveDocument(EditorSession& e, int window);
bool SaveDocumentAs(EditorSession& e, int window);
