/*
 * Supplies the layout, drawing and input steps that dialogs are built from. A dialog splits its
 * message into lines, measures the widest, centres a box around them, draws panel and text, then
 * polls the buttons until it is done and erases the box. Text lines are 16 pixels apart.
 */
#include "main/browser/dialogs/dialog_box.h"

#include "main/display/screen.h"
#include "main/display/text.h"
#include "main/startup/input.h"

// Empty lines are kept: "\nA" gives an empty line and "A", and an empty message gives one empty
// line.
std::vector<std::string> SplitMessageLines(const char* message) {
  std::vector<std::string> lines;
  if (message == nullptr) return lines;
  const char* start = message;
  for (const char* p = message;; ++p) {
    if (*p != '\n' && *p != '\0') continue;
    lines.emplace_back(start, static_cast<size_t>(p - start));
    if (*p == '\0') break;
    start = p + 1;
  }
  return lines;
}

int WidestLineWidth(const std::vector<std::string>& lines) {
  int widest = 0;
  for (const std::string& line : lines) {
    const int width = PrintText(line.c_str(), 0, 0, 0, false);
    if (width > widest) widest = width;
  }
  return widest;
}

DialogRect CentredRect(int width, int height) {
  const int x1 = (screenWidth - width) / 2;
  const int y1 = (screenHeight - height) / 2;
  return {x1, y1, x1 + width, y1 + height};
}

void DrawDialogPanel(const DialogRect& box) {
  FillPopup(GuiColour(1), box.x1, box.y1, box.x2, box.y2);
  DrawFrame(box.x1, box.y1, box.x2, box.y2, GuiColour(2));
}

void DrawDialogLines(const std::vector<std::string>& lines, int x, int y) {
  for (size_t i = 0; i < lines.size(); ++i)
    PrintText(lines[i].c_str(), x, y + 16 * static_cast<int>(i), GuiColour(4), true);
}

void DrawDialogHelpLine(const char* text) {
  // Glyph rows land from one line above the text's y.
  FillBackground(GuiColour(1), 0, helpLineY - 1, screenWidth, helpLineY + 16);
  PrintText(text, 16, helpLineY, GuiColour(3), true);
}

void EraseDialogRect(const DialogRect& box) {
  FillBackground(GuiColour(1), box.x1, box.y1, box.x2, box.y2);
}

uint32_t ReadDialogButtons(bool withKeyboard) {
  WaitPadReady(0, 0);
  const int read = withKeyboard ? ReadInput() : ReadPads();
  // newPress counts only when this pass read something; otherwise the caller gets 0, no button.
  return read != 0 ? newPress : 0;
}
