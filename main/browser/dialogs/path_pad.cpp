// The path pad: three pages of ten favourite folder paths to jump to or to store the
// folder on screen in (unless PathPad_Lock keeps them as they are).
#include "main/browser/dialogs/path_pad.h"

#include <cstdio>
#include <cstring>

#include "main/browser/dialogs/dialog_box.h"
#include "main/config/settings.h"
#include "main/display/screen.h"
#include "main/display/text.h"
#include "main/display/ui_strings.h"
#include "main/startup/input.h"

namespace {

constexpr int kLinesPerPage = 10;
constexpr int kPageCount = kPathPadCount / kLinesPerPage;  // 3
constexpr int kShownCharacters = 64;
constexpr int kBoxWidth = 560;
constexpr int kBoxHeight = 176;

struct PadCursor {
  int page = 0;
  int line = 0;
  int Entry() const { return page * kLinesPerPage + line; }
};

// Each button symbol is the byte 0xFF followed by a digit. The literals are split because a hex
// escape would otherwise take the digit as part of its number.
void DrawHelpLine(bool locked) {
  const bool swapped = OkButton() != kButtonCircle;
  const char* okSymbol = swapped ? "\xFF" "1" : "\xFF" "0";
  const char* cancelSymbol = swapped ? "\xFF" "0" : "\xFF" "1";
  char help[256];
  int n = std::snprintf(help, sizeof help, "%s:%s ", okSymbol, UiString(kUiUse));
  // A locked pad leaves out Clear and Set, matching the presses PathPadScreen ignores. n marks
  // where the next part is appended.
  if (!locked)
    n += std::snprintf(help + n, sizeof help - static_cast<size_t>(n), "%s:%s \xFF" "2:%s ", cancelSymbol,
                       UiString(kUiClear), UiString(kUiSet));
  std::snprintf(help + n, sizeof help - static_cast<size_t>(n), "\xFF" "3:%s L1/R1:%s", UiString(kUiBack),
                UiString(kUiPageLeftRight));
  DrawDialogHelpLine(help);
}

void Draw(const PadCursor& cursor, const DialogRect& box, bool locked) {
  DrawDialogPanel(box);
  for (int line = 0; line < kLinesPerPage; ++line) {
    const int entry = cursor.page * kLinesPerPage + line;
    char text[8 + kShownCharacters];
    // Only the shown text is cut to 64 characters; the entry keeps its whole path. The number and
    // '=' take 3 more, which fits the 72 bytes.
    std::snprintf(text, sizeof text, "%02d=%.*s", entry, kShownCharacters, PathPad[entry]);
    const uint64_t colour = GuiColour(line == cursor.line ? 3 : 4);
    PrintText(text, box.x1 + 8, box.y1 + 8 + line * 16, colour, true);
  }
  DrawHelpLine(locked);
}

// Adding count first keeps a step below zero in range: (-1 + 10) % 10 = 9.
int Wrap(int value, int count) { return (value + count) % count; }

}  // namespace

// The result points into PathPad itself and is no copy, so a later store or clear of that entry
// changes what the caller sees.
const char* PathPadScreen(const char* currentPath) {
  const DialogRect box = CentredRect(kBoxWidth, kBoxHeight);
  PadCursor cursor;
  int redraw = 2;  // this frame and the next: both display buffers
  for (;;) {
    const bool locked = CurrentSettings().PathPad_Lock != 0;
    const uint32_t pressed = ReadDialogButtons(true);
    if (pressed != 0) {
      char* entry = PathPad[cursor.Entry()];
      // One action per pass: when several buttons are down, the first match in this order wins.
      if (pressed & kButtonUp) {
        cursor.line = Wrap(cursor.line - 1, kLinesPerPage);
      } else if (pressed & kButtonDown) {
        cursor.line = Wrap(cursor.line + 1, kLinesPerPage);
      } else if (pressed & kButtonLeft) {
        // Left and Right jump five lines and stop at the ends instead of wrapping: 7 goes to 2, 4
        // to 0.
        cursor.line = cursor.line < 5 ? 0 : cursor.line - 5;
      } else if (pressed & kButtonRight) {
        cursor.line = cursor.line > kLinesPerPage - 1 - 5 ? kLinesPerPage - 1 : cursor.line + 5;
      } else if (pressed & kButtonL1) {
        cursor.page = Wrap(cursor.page - 1, kPageCount);
      } else if (pressed & kButtonR1) {
        cursor.page = Wrap(cursor.page + 1, kPageCount);
      } else if (pressed & kButtonTriangle) {
        // Entries stored or cleared before leaving stay changed.
        return nullptr;
      } else if (pressed & OkButton()) {
        return entry;
      } else if ((pressed & CancelButton()) && !locked) {
        entry[0] = '\0';
      } else if ((pressed & kButtonSquare) && !locked) {
        // A path too long for the entry is cut to kPathSize - 1 characters; a null path stores an
        // empty entry.
        std::snprintf(entry, kPathSize, "%s", currentPath != nullptr ? currentPath : "");
      }
      redraw = 2;
    }
    if (redraw > 0) {
      Draw(cursor, box, locked);
      --redraw;
    }
    PresentScreen();
  }
}

void PathPadFolder(const char* entry, char* out) {
  const size_t length = std::strlen(entry);
  // The length test comes first so that an empty entry is not read at index -1. With 1025 bytes,
  // 1023 characters still get the '/' and 1024 do not.
  const bool needsSlash = length > 0 && entry[length - 1] != '/' && length + 1 < kPathSize;
  std::snprintf(out, kPathSize, "%s%s", entry, needsSlash ? "/" : "");
}
