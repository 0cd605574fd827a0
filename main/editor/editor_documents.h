// What the editor menu does with its documents: New, Open, Close, Save and Save As,
// each ending with its message and a pause.
#pragma once

#include "main/editor/editor_session.h"

constexpr int kEditorMessagePauseMillis = 1500;

bool NewDocument(EditorSession& e, int window);
bool OpenDocument(EditorSession& e, int window);
void CloseDocument(EditorSession& e, int window);
bool SaveDocument(EditorSession& e, int window);
bool SaveDocumentAs(EditorSession& e, int window);
