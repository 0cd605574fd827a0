// The display and input calls the launcher and the main menu make, declared here until
// the screen, skin and input layers are part of this tree; their own headers declare
// the same calls.
#pragma once

#include <cstdint>

// Screen and frame.
uint64_t GuiColour(int number);
void ClearScreen(uint64_t colour);
void PresentScreen();
void ShowMessage(const char* text);
void DrawScreenTemplate(const char* message, const char* helpLine);
int PrintText(const char* text, int x, int y, uint64_t colour, bool draw, int maxWidth = 0);
constexpr int menuX = 27;
constexpr int listTopY = 56;
// Skins.
void SelectGuiSkin();
void SelectPlainSkin();
// Screens the built-in commands open.
void ShowFontScreen();
void DebugInfoScreen();
void AboutScreen();
// Language and font.
int LoadLanguage();
void FreeLanguage();
bool LoadFont(const char* path);
// Input and the clock.
extern uint32_t newPress;
uint32_t OkButton();
uint32_t CancelButton();
void WaitAnyPad();
int ReadInput();
int SetupPads();
void ClosePads();
void TimerStart();
int64_t TimerNow();
void TimerStop();
