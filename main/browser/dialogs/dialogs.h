// The small modal screens every subsystem uses: the OK/CANCEL question, the message box
// and the on-screen keyboard (which also takes typing from a USB keyboard).
#pragma once

// Asks a question (lines separated by "\n"): 1 when OK was confirmed, -1 otherwise.
int AskYesNo(const char* message);
// Draws a framed, centred box with the message and returns at once. nullptr (or "")
// erases the area of the last box drawn.
void ShowMessageBox(const char* message);
// Edits buffer in place (it grows to at most the smaller of limit and 33 characters):
// the new length when accepted, -1 when cancelled.
int TextInput(char* buffer, int limit);
