// What the controller, the on-screen key panel and the USB keyboard do in the editor.
#pragma once

#include <cstdint>

#include "main/editor/editor_text.h"

enum EditorAction { kEditorStay = 0, kEditorMenu = 1, kEditorLeave = 2 };

constexpr int kKeyCellCount = 100;
constexpr int kKeyPanelColumns = 20;
constexpr int kKeyPanelLineCost = 6;  // text lines the open panel covers

// A USB key as the keyboard reader gives it: a byte, or 256 + the code that followed an
// escape byte (F1 257, Escape 283, Insert 291 and so on).
constexpr int kEscapedKey = 256;

// One controller read (newly pressed bits) with the panel closed or open. document is
// null when the current window holds none.
EditorAction HandleEditorButtons(EditorWindow* document, EditorState& s, uint32_t pressed,
                                 uint32_t okButton, uint32_t cancelButton);
EditorAction HandleEditorKey(EditorWindow* document, EditorState& s, int key);

// The key panel's cells: the character a plain cell types (0 for the command cells),
// its label, and the moves of the selection.
char KeyCellCharacter(int cell);
const char* KeyCellLabel(const EditorState& s, int cell);
int KeyCellAbove(int cell);
int KeyCellBelow(int cell);
void PressKeyCell(EditorWindow& w, EditorState& s);
void OpenKeyPanel(EditorState& s);
void CloseKeyPanel(EditorState& s);
