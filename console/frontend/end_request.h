// The user's request to end the run: Ctrl+Q or the close button in the window, `quit`
// in an input script. With no unsaved text the run ends at once. When the text editor
// holds text that has not been saved, the editor leaves as its Exit does, asking
// "Exit Without Saving ?", and the run ends only once it has left.
#pragma once

// A request; how goes into the run's report ("the window was closed").
void RequestEndOfRun(const char* how);
// At every vertical blank: ends the run (throws ProgramEnded, reason WindowClosed) when
// a request stands and the editor has left; forgets a request the user declined.
void EndRunWhenRequested();
// Forgets a standing request and the editor's answer (a new run or script).
void ForgetEndRequest();
