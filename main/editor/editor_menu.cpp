/*
 * Runs the editor's two modal popups, the item menu and the list of windows. Each hands RunList a
 * draw and a move function and gets back the chosen index or -1. RunList owns the loop: it draws
 * the popup over the editor, presents a frame, reads input and lets move decide where Up and Down
 * lead. The choice is only reported; the caller carries it out.
 */
#include "main/editor/editor_menu.h"

#include <cstdio>

#include "main/display/screen.h"
#include "main/display/text.h"
#include "main/display/ui_strings.h"
#include "main/editor/editor_draw.h"
#include "main/startup/input.h"

namespace {

constexpr int kMenuItemStrings[kMenuItemCount] = {240, 241, 242, 243, 244, 245, 77};
constexpr int kMenuTop = 64;
constexpr int kMenuBottom = 192;
constexpr int kMenuWidth = 120;

// swapKeys exchanges the symbol codes 0 and 1 while the three labels keep their order. The
// literals are split after \xFF because a hex escape would otherwise take the digit behind it into
// its value.
void MenuHelpLine(char* out, int size) {
  std::snprintf(out, static_cast<size_t>(size),
                swapKeys ? "\xFF" "1:%s \xFF" "0:%s \xFF" "3:%s" : "\xFF" "0:%s \xFF" "1:%s \xFF" "3:%s",
                UiString(55), UiString(57), UiString(62));
}

// Tries up to seven places in the direction of step; adding kMenuItemCount keeps the remainder
// from going negative when step is -1. With Close to Windows disabled, a step down from Open (1)
// passes 2 to 5 and stops at Exit (6).
int NextEnabled(const bool enabled[kMenuItemCount], int from, int step) {
  int at = from;
  for (int i = 0; i < kMenuItemCount; ++i) {
    at = (at + step + kMenuItemCount) % kMenuItemCount;
    if (enabled[at]) return at;
  }
  return from;
}

// Runs a modal list: draws the editor behind it with draw(selection), moves with
// Up/Down through move(selection, step), and returns the selection on OK or -1.
template <typename Draw, typename Move>
int RunList(EditorSession& e, int selection, Draw draw, Move move) {
  char help[128];
  MenuHelpLine(help, sizeof help);
  for (int redraw = 2;;) {
    if (redraw > 0) {
      DrawEditorScreen(e, help);
      draw(selection);
      --redraw;
    }
    PresentScreen();
    if (ReadInput() == 0 || newPress == 0) continue;
    redraw = 2;
    if (newPress & kButtonUp) selection = move(selection, -1);
    else if (newPress & kButtonDown) selection = move(selection, 1);
    else if (newPress & OkButton()) return selection;
    else if (newPress & (CancelButton() | kButtonTriangle)) return -1;
  }
}

}  // namespace

void EditorMenuEnabled(EditorSession& e, bool enabled[kMenuItemCount]) {
  for (int i = 0; i < kMenuItemCount; ++i) enabled[i] = true;
  const EditorWindow* w = CurrentDocument(e);
  // New, Open and Exit stay enabled whatever the session holds, so NextEnabled finds a target.
  if (w == nullptr) enabled[kMenuClose] = enabled[kMenuSave] = enabled[kMenuSaveAs] = false;
  if (w != nullptr && w->isNew) enabled[kMenuSave] = false;
  if (CountWindowsInUse(e) == 0) enabled[kMenuWindows] = false;
}

int EditorMenu(EditorSession& e) {
  bool enabled[kMenuItemCount];
  EditorMenuEnabled(e, enabled);
  const int x1 = screenWidth - 35 - kMenuWidth;
  const auto draw = [&](int selection) {
    FillPopup(GuiColour(1), x1, kMenuTop, screenWidth - 35, kMenuBottom);
    DrawFrame(x1, kMenuTop, screenWidth - 35, kMenuBottom, GuiColour(2));
    for (int i = 0; i < kMenuItemCount; ++i) {
      const int y = kMenuTop + 8 + 16 * i;
      PrintText(UiString(kMenuItemStrings[i]), x1 + 24, y, GuiColour(enabled[i] ? 3 : 2), true);
      if (i == selection) DrawGlyph(kGlyphCursor, x1 + 8, y, GuiColour(3));
    }
  };
  const auto move = [&](int selection, int step) { return NextEnabled(enabled, selection, step); };
  // Starting from the last item, a step of 1 wraps to (6 + 1 + 7) % 7 = 0, so the menu opens on
  // New.
  return RunList(e, NextEnabled(enabled, kMenuItemCount - 1, 1), draw, move);
}

int WindowList(EditorSession& e) {
  const int x1 = screenWidth - 350, x2 = screenWidth - 35;
  const auto draw = [&](int selection) {
    FillPopup(GuiColour(1), x1, 200, x2, 379);
    DrawFrame(x1, 200, x2, 379, GuiColour(2));
    for (int i = 0; i < kEditorWindowCount; ++i) {
      const EditorWindow& w = e.windows[i];
      const char* text = !w.inUse ? UiString(246) : w.isNew ? UiString(247) : w.path;
      const int y = 208 + 16 * i;
      PrintText(text, x1 + 24, y, GuiColour(i == selection ? 3 : 4), true, x2 - x1 - 32);
      if (i == selection) DrawGlyph(kGlyphCursor, x1 + 8, y, GuiColour(3));
    }
  };
  // Free windows can be selected too, so a step moves exactly one row; Up from row 0 gives (0 - 1
  // + 10) % 10 = 9.
  const auto move = [](int selection, int step) { return (selection + step + kEditorWindowCount) % kEditorWindowCount; };
  return RunList(e, e.state.currentWindow, draw, move);
}
