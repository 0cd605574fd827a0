/*
 * Runs the loop shared by the settings screens and supplies their text and drawing helpers.
 * RunSettingsScreen reads the buttons, HandlePress turns a press into one of the caller's actions,
 * and the caller's draw action can use DrawSettingsScreen for the common layout. The cursor item
 * belongs to the caller and is updated through a reference.
 */
#include "main/config/settings_screen.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "main/browser/screen/browse_for_path.h"
#include "main/browser/dialogs/dialog_box.h"
#include "main/display/screen.h"
#include "main/display/screen_template.h"
#include "main/display/text.h"
#include "main/display/ui_strings.h"
#include "main/startup/input.h"

PathPicker pickPath = BrowseForPath;

std::string FormatText(const char* format, ...) {
  // Longer results are cut to 2047 characters by vsnprintf.
  char text[2048];
  va_list args;
  va_start(args, format);
  std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  return text;
}

const char* OnOffText(int value) { return UiString(value ? kUiOnText : kUiOffText); }

// The path must not be null, as its first character is read.
const char* PathOr(const char* path, int uiString) { return path[0] != '\0' ? path : UiString(uiString); }

std::string HelpLine(int okLegend, int cancelLegend, int squareLegend) {
  // The digit after \xFF follows the button that currently means OK: 0 if that is Circle,
  // otherwise 1, with cancel taking the other. A negative legend leaves its entry out.
  const bool swapped = OkButton() != kButtonCircle;
  std::string help = FormatText("\xFF%c:%s", swapped ? '1' : '0', UiString(okLegend));
  if (cancelLegend >= 0) help += FormatText(" \xFF%c:%s", swapped ? '0' : '1', UiString(cancelLegend));
  if (squareLegend >= 0) help += FormatText(" \xFF" "2:%s", UiString(squareLegend));
  return help + FormatText(" \xFF" "3:%s", UiString(kUiReturn));
}

void DrawSettingsScreen(const char* heading, const std::vector<SettingsLine>& lines, int cursorX,
                        int cursorY, const char* message, const std::string& help) {
  ClearScreen(GuiColour(1));
  if (heading != nullptr) PrintText(heading, menuX, listTopY, GuiColour(4), true);
  for (const SettingsLine& line : lines) PrintText(line.text.c_str(), menuX, line.y, GuiColour(4), true);
  DrawGlyph(kGlyphCursor, cursorX, cursorY, GuiColour(4));
  DrawScreenTemplate(message, help.c_str());
}

namespace {

// One press; false when the screen is left.
bool HandlePress(int& item, const SettingsScreenActions& actions, uint32_t pressed) {
  // Directions come first, so a press that also holds Triangle moves the cursor and does not
  // leave.
  if (pressed & (kButtonUp | kButtonDown | kButtonLeft | kButtonRight)) {
    item = actions.move(item, pressed);
    return true;
  }
  if (pressed & kButtonTriangle) return false;
  if (pressed & OkButton()) return actions.ok();
  if (pressed & CancelButton()) {
    actions.cancel();
  } else if ((pressed & kButtonSquare) && actions.square) {
    actions.square();
  }
  return true;
}

}  // namespace

void RunSettingsScreen(int& item, const SettingsScreenActions& actions) {
  // The first pass and each press draw two frames; after that the loop only presents.
  int redraw = 2;
  for (;;) {
    const uint32_t pressed = ReadDialogButtons(true);
    if (pressed != 0) {
      if (!HandlePress(item, actions, pressed)) return;
      redraw = 2;
    }
    if (redraw > 0) {
      actions.draw();
      --redraw;
    }
    PresentScreen();
  }
}

void DropCardSlot(char* path) {
  // Turns "mc0:/A" into "mc:/A"; "mc2:/A" stays. The ranges overlap, hence memmove, and the + 1
  // takes the terminator along.
  if (std::strncmp(path, "mc", 2) == 0 && (path[2] == '0' || path[2] == '1'))
    std::memmove(path + 2, path + 3, std::strlen(path + 3) + 1);
}
