// The layout every full screen shares: title bar, message line, frame and help line.
#pragma once

constexpr int kLastMessageSize = 81;  // at most 80 characters
extern char lastMessage[kLastMessageSize];
// The program title with its filled-square decorations and version.
extern const char kProgramTitle[];

void DrawScreenTemplate(const char* message, const char* helpLine);
// Stores text as the last message, repaints the message line and presents at once.
void ShowMessage(const char* text);
void RedrawMessage();
