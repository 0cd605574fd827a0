/*
 * Lets tests choose the doubles' answers and inspect the question asked.
 */
#pragma once

#include <string>

#include "main/browser/dialogs.h"
#include "main/browser/path_pad.h"

extern std::string lastQuestion;
extern int questionCount;
extern int yesNoAnswer;
extern const char* pathPadChoice;
