// What the settings screens share: their line layout and drawing, the help-line legends
// that follow the OK/Cancel exchange, the loop that reads the controller and redraws
// after a change, and the UI strings they show.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

constexpr int kUiAdd = 53, kUiSubtract = 54, kUiOkText = 55, kUiCancelText = 57;
constexpr int kUiBrowse = 58, kUiChange = 59, kUiReturn = 60, kUiEdit = 51, kUiClearText = 52;
constexpr int kUiEditTitle = 66, kUiOnText = 104, kUiOffText = 105, kUiNullText = 108;
constexpr int kUiNoneText = 109, kUiDefaultText = 110, kUiReturnLine = 278;

struct SettingsLine {
  int y;
  std::string text;
};

std::string FormatText(const char* format, ...) __attribute__((format(printf, 1, 2)));
// "ON" or "OFF".
const char* OnOffText(int value);
// A path, or the given UI string when it is empty.
const char* PathOr(const char* path, int uiString);

// The help line: the OK legend first with its button's symbol, then the Cancel legend
// and the Square legend when given, ending with Triangle's "Return".
std::string HelpLine(int okLegend, int cancelLegend = -1, int squareLegend = -1);

// Clears the screen, prints the heading (when given) at (menuX, listTopY) and the lines
// at menuX, the cursor glyph at (cursorX, cursorY), then the screen template.
void DrawSettingsScreen(const char* heading, const std::vector<SettingsLine>& lines, int cursorX,
                        int cursorY, const char* message, const std::string& help);

// What a screen does with the controller. Direction buttons move the cursor (move
// gives the new item), Triangle leaves, the OK button runs ok (false leaves), the Cancel
// button runs cancel, Square runs square when given.
struct SettingsScreenActions {
  std::function<int(int item, uint32_t pressed)> move;
  std::function<bool()> ok;
  std::function<void()> cancel;
  std::function<void()> square;
  std::function<void()> draw;
};
// Runs a screen until it is left: each pass reads the controller and handles one press;
// the screen is drawn on the first two passes and on the two after each press (both
// display buffers).
void RunSettingsScreen(int& item, const SettingsScreenActions& actions);

// The chooser the settings screens and the skin files pick paths with: the file browser
// (BrowseForPath); tests put a scripted chooser in its place.
using PathPicker = int (*)(char* path, int mode);
extern PathPicker pickPath;

// A launch path picked from a memory card works from either card: "mc0:/A" -> "mc:/A".
void DropCardSlot(char* path);
