/*
 * Ends the run at once, or holds the request while the editor's question is open and settles it at
 * a later poll.
 */
#include "console/frontend/end_request.h"

#include <string>

#include "console/console_model.h"
#include "main/editor/running_editor.h"

namespace {
std::string requestedBy;  // the report of the standing request ("" when none)
}  // namespace

void RequestEndOfRun(const char* how) {
  if (!EditorHoldsUnsavedText()) throw ProgramEnded(ProgramEnded::Reason::WindowClosed, how, 0);
  requestedBy = how;
  RequestEditorQuit();
}

void EndRunWhenRequested() {
  if (requestedBy.empty()) return;
  const EditorQuitAnswer answer = TakeEditorQuitAnswer();
  if (answer == EditorQuitAnswer::Pending) return;
  // The text is copied out and the request cleared before the throw, so nothing stands afterwards.
  const std::string how = requestedBy;
  requestedBy.clear();
  if (answer == EditorQuitAnswer::Accepted) throw ProgramEnded(ProgramEnded::Reason::WindowClosed, how, 0);
}

void ForgetEndRequest() {
  requestedBy.clear();
  ForgetEditorQuit();
}
