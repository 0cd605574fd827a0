// Test doubles of the dialogs and the path pad, used until their screens are linked in:
// AskYesNo records the question and answers as told, the path pad returns a set path.
#include "main/browser/dialogs_double_test.h"

#include <cstdio>

std::string lastQuestion;
int questionCount = 0;
int yesNoAnswer = -1;
const char* pathPadChoice = nullptr;

int AskYesNo(const char* message) {
  lastQuestion = message;
  ++questionCount;
  return yesNoAnswer;
}
void ShowMessageBox(const char*) {}
int TextInput(char*, int) { return -1; }
const char* PathPadScreen(const char*) { return pathPadChoice; }
