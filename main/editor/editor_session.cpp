/*
 * Keeps the window slots and the shared editing state consistent: a slot counts as a document only
 * while inUse is set, and currentWindow picks the one that state describes.
 */
#include "main/editor/editor_session.h"

#include "main/display/screen.h"

void FreeWindow(EditorWindow& w) {
  w.text.clear();
  w.text.shrink_to_fit();
  w.path[0] = '\0';
  w.lineEndMode = kLineEndFree;
  w.isNew = false;
  w.inUse = false;
  w.saved = true;
}

int EditorVisibleLines() { return (listBottomY - listTopY) / 16; }

void ResetEditorStateFor(EditorSession& e) {
  ResetEditorState(e.state, e.windows[e.state.currentWindow], EditorVisibleLines());
}

void StartEditorSession(EditorSession& e) {
  for (EditorWindow& w : e.windows) FreeWindow(w);
  // A fresh EditorState selects window 0 and drops the clipboard, which ResetEditorState alone
  // would keep. The reset then reads window 0's line-end mode, so the windows are freed first.
  e.state = EditorState{};
  ResetEditorStateFor(e);
}

int CountWindowsInUse(const EditorSession& e) {
  int count = 0;
  for (const EditorWindow& w : e.windows) count += w.inUse ? 1 : 0;
  return count;
}

bool HoldsUnsavedDocument(const EditorSession& e) {
  for (const EditorWindow& w : e.windows)
    if (w.inUse && !w.saved) return true;
  return false;
}

EditorWindow* CurrentDocument(EditorSession& e) {
  EditorWindow& w = e.windows[e.state.currentWindow];
  return w.inUse ? &w : nullptr;
}

