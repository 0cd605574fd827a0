/*
 * Splits the text into display lines and settles the cursor and scroll position on them. The table
 * lineStarts holds each line's first position and is rebuilt only while layoutValid is false, so a
 * change to the text or the column count must clear that flag. The line queries read the table and
 * need it built first.
 */
#include "main/editor/editor_layout.h"

#include <algorithm>
#include <cstring>

namespace {

void BuildLineTable(const EditorWindow& w, EditorState& s) {
  const char* text = w.text.c_str();
  const int length = TextLength(w);
  const bool crEnds = w.lineEndMode == kLineEndCr;
  s.lineStarts.clear();
  int start = 0;
  for (;;) {
    s.lineStarts.push_back(start);
    // Positions start .. limit - 1 belong to this line unless a line end comes first;
    // position `length` is the end of the text.
    const int limit = std::min(start + s.columns, length + 1);
    // Without a line end, the line fills its columns or runs to the text's end position. A line
    // end belongs to the line it closes: a, b, LF, c, d gives starts 0 and 3.
    int end = limit - 1;
    const int scanEnd = std::min(limit, length);
    const void* lf = std::memchr(text + start, '\n', static_cast<size_t>(scanEnd - start));
    if (lf != nullptr) end = static_cast<int>(static_cast<const char*>(lf) - text);
    if (crEnds) {
      // The extra byte is added only while end is a real byte, which keeps the search inside the
      // text.
      const void* cr = std::memchr(text + start, '\r', static_cast<size_t>(end - start + (end < scanEnd ? 1 : 0)));
      if (cr != nullptr) end = std::min(end, static_cast<int>(static_cast<const char*>(cr) - text));
    }
    if (end >= length) break;
    start = end + 1;
  }
  s.layoutValid = true;
}

int LastPosition(const EditorWindow& w, const EditorState& s, int line) {
  return DisplayLineStart(s, line) + DisplayLineLength(w, s, line) - 1;
}

// The cursor keeps its column on the target line when the line is long enough, else it
// goes to the line's last position.
int SameColumnOn(const EditorWindow& w, const EditorState& s, int column, int line) {
  if (column + 1 < DisplayLineLength(w, s, line)) return DisplayLineStart(s, line) + column;
  return LastPosition(w, s, line);
}

}  // namespace

int DisplayLineCount(const EditorState& s) { return static_cast<int>(s.lineStarts.size()); }

int DisplayLineStart(const EditorState& s, int line) { return s.lineStarts[static_cast<size_t>(line)]; }

int DisplayLineLength(const EditorWindow& w, const EditorState& s, int line) {
  const int next = line + 1 < DisplayLineCount(s) ? DisplayLineStart(s, line + 1) : TextLength(w) + 1;
  return next - DisplayLineStart(s, line);
}

int DisplayLineOf(const EditorState& s, int at) {
  // This finds the first start beyond at, one line too far: with starts 0 and 3, position 3 gives
  // 2 - 1 = 1.
  const auto after = std::upper_bound(s.lineStarts.begin(), s.lineStarts.end(), at);
  return static_cast<int>(after - s.lineStarts.begin()) - 1;
}

void LayoutText(const EditorWindow& w, EditorState& s) {
  if (!s.layoutValid) BuildLineTable(w, s);
  const int length = TextLength(w);
  s.cursor = std::clamp(s.cursor, 0, length);
  int line = DisplayLineOf(s, s.cursor);
  if (s.lineStartRequest) s.cursor = DisplayLineStart(s, line);
  if (s.lineEndRequest) s.cursor = LastPosition(w, s, line);
  s.lineStartRequest = s.lineEndRequest = false;
  const int column = s.cursor - DisplayLineStart(s, line);
  // One line is moved per call, down for a negative count and up for a positive one; at either end
  // of the text the remaining moves are dropped.
  if (s.pendingMoves < 0) {
    if (line + 1 >= DisplayLineCount(s)) {
      s.cursor = length;
      s.pendingMoves = 0;
    } else {
      s.cursor = SameColumnOn(w, s, column, line + 1);
      ++s.pendingMoves;
    }
  } else if (s.pendingMoves > 0) {
    if (line == 0) {
      s.cursor = 0;
      s.pendingMoves = 0;
    } else {
      s.cursor = SameColumnOn(w, s, column, line - 1);
      --s.pendingMoves;
    }
  }
  s.cursor = std::clamp(s.cursor, 0, length);
  line = DisplayLineOf(s, s.cursor);
  s.firstVisibleLine = line + 1 > s.visibleLines ? line + 1 - s.visibleLines : 0;
  s.firstVisibleOffset = DisplayLineStart(s, s.firstVisibleLine);
}
