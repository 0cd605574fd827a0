// Drawing the editor: the text area with its visible line-end, tab and end symbols, the
// marked text, the cursor, the key panel and the help line.
#pragma once

#include <cstdint>

#include "main/editor/editor_session.h"

// Colours of the text area (hardware colour layout: red in the low byte).
constexpr uint64_t kEditorPaper = 0xA0A0A0;
constexpr uint64_t kEditorLineEndColour = 0x0050A0;
constexpr uint64_t kEditorTabColour = 0xA00000;
constexpr uint64_t kEditorEndColour = 0xA0A000;
constexpr uint64_t kEditorInk = 0x000000;
constexpr uint64_t kEditorMarkBox = 0xA02800;
constexpr uint64_t kEditorInsertCursor = 0x00A000;
constexpr uint64_t kEditorOverwriteCursor = 0x0000A0;

constexpr int kGlyphLf = 269;
constexpr int kGlyphCr = 270;
constexpr int kGlyphTab = 271;
constexpr int kGlyphTextCursor = 272;
constexpr int kGlyphTextEnd = 274;

// The message line: "PS2 TEXT EDITOR", then " : " and the path or "File Not Yet Saved".
void EditorTitle(EditorSession& e, char* out, int size);
void EditorHelpLine(EditorSession& e, bool keyboard, char* out, int size);
// Draws the whole screen (without presenting); the help line is the caller's.
void DrawEditorScreen(EditorSession& e, const char* helpLine);
