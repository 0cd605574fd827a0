/*
 * Passes a quit request from the front end to the editor, and the answer back, through three
 * file-level variables. RequestEditorQuit raises requestWaiting, the editor takes it once and
 * answers, and the front end collects the outcome.
 */
#include "main/editor/running_editor.h"

#include "main/editor/editor_session.h"

namespace {
const EditorSession* running = nullptr;
EditorQuitAnswer answer = EditorQuitAnswer::None;
bool requestWaiting = false;
}  // namespace

void SetRunningEditor(const EditorSession* session) {
  running = session;
  // An editor that ends while asked has left: the run may end.
  if (session == nullptr && answer == EditorQuitAnswer::Pending) answer = EditorQuitAnswer::Accepted;
  if (session == nullptr) requestWaiting = false;
}

bool EditorHoldsUnsavedText() { return running != nullptr && HoldsUnsavedDocument(*running); }

void RequestEditorQuit() {
  // A repeated request while one is pending must not raise requestWaiting again, or the editor
  // would ask twice.
  if (answer == EditorQuitAnswer::Pending) return;
  answer = running == nullptr ? EditorQuitAnswer::Accepted : EditorQuitAnswer::Pending;
  requestWaiting = running != nullptr;
}

EditorQuitAnswer TakeEditorQuitAnswer() {
  const EditorQuitAnswer given = answer;
  // Pending is kept, so the front end can ask again later; a final answer is handed out once.
  if (given != EditorQuitAnswer::Pending) answer = EditorQuitAnswer::None;
  return given;
}

void ForgetEditorQuit() {
  answer = EditorQuitAnswer::None;
  requestWaiting = false;
}

bool TakeEditorQuitRequest() {
  const bool waiting = requestWaiting;
  requestWaiting = false;
  return waiting;
}

void AnswerEditorQuit(bool left) {
  if (answer == EditorQuitAnswer::Pending) answer = left ? EditorQuitAnswer::Accepted : EditorQuitAnswer::Declined;
}
