// The editor's display lines: a line ends at an LF, at a CR in CR mode, at the end of
// the text, or when it holds a display line's worth of bytes. Each line's length
// includes the byte that ends it; the last line includes the end position.
#pragma once

#include "main/editor/editor_text.h"

// Rebuilds the line table when the text changed, serves the line start and end
// requests and one pending vertical move, clamps the cursor, and puts the first
// visible line where the cursor's line is the last one shown (or 0 on the first page).
void LayoutText(const EditorWindow& w, EditorState& s);

int DisplayLineCount(const EditorState& s);
int DisplayLineStart(const EditorState& s, int line);
int DisplayLineLength(const EditorWindow& w, const EditorState& s, int line);
// The display line holding byte position at (laid-out table required).
int DisplayLineOf(const EditorState& s, int at);
