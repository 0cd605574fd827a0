/*
 * Draws the parts common to full screens and keeps the last message for repainting.
 * DrawScreenTemplate neither clears nor presents, so its caller does both, whereas ShowMessage and
 * RedrawMessage present at once.
 */
#include "main/display/screen_template.h"

#include <cstdio>
#include <cstring>

#include "main/config/settings.h"
#include "main/data/version.h"
#include "main/display/screen.h"
#include "main/display/text.h"

char lastMessage[kLastMessageSize] = "";
// The literal is split after \xFF because a hex escape would otherwise take the digit 4 as part of
// its number.
const char kProgramTitle[] = " \xFF" "4 Kestrel v" KESTREL_VERSION " \xFF" "4";

namespace {

void KeepMessage(const char* text) {
  // RedrawMessage's buffer may be passed back in as text, and snprintf must not copy a buffer onto
  // itself.
  if (text != lastMessage) std::snprintf(lastMessage, sizeof lastMessage, "%s", text);
}

// Repaints the message line with text (the whole text: lastMessage keeps only 80
// characters of it, for a later repaint) and presents at once.
void PaintMessageLine(const char* text) {
  FillBackground(GuiColour(1), 0, messageY - 1, screenWidth, frameTopY);
  PrintText(text, 16, messageY, GuiColour(3), true);
  PresentScreen();
}

}  // namespace

void DrawScreenTemplate(const char* message, const char* helpLine) {
  const Settings& s = CurrentSettings();
  PrintText(s.Menu_Title, 16, titleY, GuiColour(4), true);
  // Right-aligned at 8 pixels a byte, decorations included: 21 bytes start at 640 - 168 - 16 =
  // 456.
  const int titleX = screenWidth - 8 * static_cast<int>(std::strlen(kProgramTitle)) - 16;
  PrintText(kProgramTitle, titleX, titleY, GuiColour(2), true);
  KeepMessage(message);
  PrintText(message, 16, messageY, GuiColour(3), true);
  if (s.Menu_Frame) DrawFrame(16, frameTopY, screenWidth - 16, frameBottomY, GuiColour(2));
  PrintText(helpLine, 16, helpLineY, GuiColour(3), true);
}

void ShowMessage(const char* text) {
  KeepMessage(text);
  PaintMessageLine(text);
}

void RedrawMessage() { PaintMessageLine(lastMessage); }
