// The television picture and the drawing every screen shares: layout values, video
// set-up, fills (plain or showing the skin), 2-pixel frames and frame pacing.
#pragma once

#include <cstdint>

struct GSGLOBAL;

// Layout, in pixels of the 640-wide drawing buffer.
extern int screenWidth;
extern int screenHeight;  // 448 NTSC, 512 PAL
constexpr int menuX = 27;
constexpr int titleY = 16;
constexpr int messageY = 32;
constexpr int frameTopY = 50;
constexpr int listTopY = 56;
extern int listBottomY;   // listTopY + 352 (NTSC) or + 416 (PAL)
extern int frameBottomY;  // listBottomY + 4 after start-up, + 3 after a later TV-mode change
extern int helpLineY;     // listBottomY + 9 after start-up, + 8 after a later TV-mode change

constexpr int kHardwareModeNtsc = 2;
constexpr int kHardwareModePal = 3;
constexpr int kTvModeNtsc = 1;
constexpr int kTvModePal = 2;

extern GSGLOBAL* gsGlobal;

// One of the eight GUI colours, numbered 1 to 8 as their roles are.
uint64_t GuiColour(int number);

void InitScreen(int hardwareMode);
void ApplyScreenSettings(bool adjustOffsets);
// The TV mode and interlace setting in force.
int TvModeInForce();
bool InterlaceInForce();

void ClearScreen(uint64_t colour);
void PresentScreen();
void FillBackground(uint64_t colour, int x1, int y1, int x2, int y2);
void FillPopup(uint64_t colour, int x1, int y1, int x2, int y2);
void FillRect(uint64_t colour, int x1, int y1, int x2, int y2);
void DrawFrame(int x1, int y1, int x2, int y2, uint64_t colour);

// Sets the colour the skin texture is drawn with (brightness 0 to 100, 50 neutral) and
// returns it.
uint64_t BrightnessColour(int brightness);
uint64_t CurrentBrightnessColour();

// Frame pacing: drawing glyphs or frames marks the frame being built.
void MarkFrameHasGlyphs();
// Rounds a y down to even when interlace is off (glyphs land on shown lines).
int AlignGlyphY(int y);
