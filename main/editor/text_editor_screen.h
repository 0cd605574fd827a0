// The text editor screen (the built-in command TextEditor).
#pragma once

#include "main/editor/editor_documents.h"

// Runs the editor until the user leaves; every document is closed on the way out.
void TextEditorScreen();

// One menu choice carried out; true when it asks to leave the editor.
bool RunEditorMenuItem(EditorSession& e, int item);
// Leaving: asks when a document is unsaved; true when the editor closed everything.
bool LeaveEditor(EditorSession& e);
