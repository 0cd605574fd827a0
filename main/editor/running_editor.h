// The text editor and a request to end the run (the window's Ctrl+Q or close button).
// With no unsaved text the front end ends the run at once. Otherwise it hands the
// request to the editor, which leaves as its Exit does, asking "Exit Without Saving ?";
// the answer goes back to the front end, which ends the run only when the editor left.
// A document counts as unsaved from New or Open until a Save.
#pragma once

struct EditorSession;

enum class EditorQuitAnswer { None, Pending, Declined, Accepted };

// The session of the editor screen while it runs (null when it is not running).
void SetRunningEditor(const EditorSession* session);
bool EditorHoldsUnsavedText();

// The front end's side: ask the editor to leave, then read (and clear) its answer.
void RequestEditorQuit();
EditorQuitAnswer TakeEditorQuitAnswer();
// No request and no answer (a new run).
void ForgetEditorQuit();

// The editor's side: whether a request waits (it is taken), and the outcome of leaving.
bool TakeEditorQuitRequest();
void AnswerEditorQuit(bool left);
