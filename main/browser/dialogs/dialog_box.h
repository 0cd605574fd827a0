// What the dialogs share: message lines, a centred pop-up panel, its frame and text,
// the help line at the bottom of the screen and one pass of controller input.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// UI strings the dialogs show.
constexpr int kUiClear = 52;
constexpr int kUiDialogOk = 55;
constexpr int kUiDialogCancel = 56;
constexpr int kUiBack = 62;
constexpr int kUiUse = 63;
constexpr int kUiSet = 64;
constexpr int kUiPageLeftRight = 65;
constexpr int kUiCursorLeft = 67;
constexpr int kUiCursorRight = 68;
constexpr int kUiEnter = 70;
constexpr int kUiExit = 77;
constexpr int kUiBackSpace = 83;
constexpr int kUiSpace = 277;

// A rectangle covering x1 <= x < x2 and y1 <= y < y2.
struct DialogRect {
  int x1, y1, x2, y2;
};

// The message split at every "\n" (a message without one is one line; nullptr none).
std::vector<std::string> SplitMessageLines(const char* message);
// The width in pixels of the widest line as the font prints it.
int WidestLineWidth(const std::vector<std::string>& lines);
// A width x height rectangle centred on the screen.
DialogRect CentredRect(int width, int height);

// The pop-up panel: filled with the background colour, framed in the frame colour.
void DrawDialogPanel(const DialogRect& box);
// The lines in the text colour at (x, y + 16 * i).
void DrawDialogLines(const std::vector<std::string>& lines, int x, int y);
// Repaints the help line at the bottom of the screen with text.
void DrawDialogHelpLine(const char* text);
// Fills a rectangle with the background (the skin picture when one is shown).
void EraseDialogRect(const DialogRect& box);

// One pass of a dialog's input: waits for port 0 and reads the pads; the buttons newly
// pressed. withKeyboard lets the USB keyboard stand in for the controller as well.
uint32_t ReadDialogButtons(bool withKeyboard);
