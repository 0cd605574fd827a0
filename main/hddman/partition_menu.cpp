/*
 * Runs the pop-up over the manager's screen and returns the index of the chosen item. The record
 * passed in decides once, before the loop, which items are enabled; the cursor then moves only
 * among those. Each pass of the loop reads the pad, draws if something changed and presents the
 * screen.
 */
#include "main/hddman/partition_menu.h"

#include <cstring>

#include "main/browser/device_io/device_io.h"
#include "main/display/screen.h"
#include "main/display/screen_template.h"
#include "main/display/text.h"
#include "main/display/ui_strings.h"
#include "main/hddman/hdd_manager_draw.h"
#include "main/startup/input.h"

namespace {

constexpr int kItemStrings[kMenuItemCount] = {184, 185, 186, 187, 188};
constexpr int kPanelTop = 64;
constexpr int kLine = 16;

// Tries the items one by one in the direction of step, wrapping at both ends. The added count
// keeps the remainder positive: from 0 with step -1 gives -1, then 4. The last try is from itself,
// which is also the answer when nothing is enabled.
int NextEnabled(const bool enabled[kMenuItemCount], int from, int step) {
  for (int i = 1; i <= kMenuItemCount; ++i) {
    const int item = ((from + step * i) % kMenuItemCount + kMenuItemCount) % kMenuItemCount;
    if (enabled[item]) return item;
  }
  return from;
}

void DrawMenu(const bool enabled[kMenuItemCount], int selected) {
  DrawHddManager();
  int longest = 0;
  for (int item : kItemStrings) {
    const int length = static_cast<int>(std::strlen(UiString(item)));
    if (length > longest) longest = length;
  }
  const int x2 = screenWidth - 40;
  // The panel grows to the left with the longest string: 24 pixels for the cursor, 8 per character
  // and 8 of margin, so 20 characters make it 192 wide.
  const int x1 = x2 - (longest * 8 + 32);
  const int y2 = kPanelTop + kLine * kMenuItemCount + 16;
  FillPopup(GuiColour(1), x1, kPanelTop, x2, y2);
  DrawFrame(x1, kPanelTop, x2, y2, GuiColour(2));
  for (int item = 0; item < kMenuItemCount; ++item) {
    const int y = kPanelTop + 8 + kLine * item;
    PrintText(UiString(kItemStrings[item]), x1 + 24, y, GuiColour(enabled[item] ? 4 : 2), true);
    if (item == selected) DrawGlyph(kGlyphCursor, x1 + 8, y, GuiColour(4));
  }
  char help[128];
  OkCancelBackHelp(help, sizeof help);
  DrawScreenTemplate(UiString(239), help);
}

}  // namespace

void PartitionMenuEnabled(const PartitionRecord* record, bool enabled[kMenuItemCount]) {
  for (int i = 0; i < kMenuItemCount; ++i) enabled[i] = true;
  if (record == nullptr || record->partitionClass == kClassMbr)
    enabled[kMenuRemove] = enabled[kMenuRename] = enabled[kMenuExpand] = false;
  if (record == nullptr) return;
  // A game keeps Remove in both states. Rename needs its information loaded, and Expand stays off.
  if (record->status == kStatusGameNotLoaded) enabled[kMenuRename] = enabled[kMenuExpand] = false;
  if (record->status == kStatusGameLoaded) {
    enabled[kMenuRename] = true;
    enabled[kMenuExpand] = false;
  }
}

int PartitionMenu(const PartitionRecord* record) {
  UnmountAllBrowserMounts();
  UnmountPartitionSlot(0);
  UnmountPartitionSlot(1);
  bool enabled[kMenuItemCount];
  PartitionMenuEnabled(record, enabled);
  // Starting from the last item, the first step forward lands on item 0. Create is never disabled,
  // so the cursor starts there.
  int selected = NextEnabled(enabled, kMenuItemCount - 1, 1);
  // Counts the frames still to draw: two after each change, then the picture is only presented.
  int redraw = 2;
  for (;;) {
    WaitPadReady(0, 0);
    if (ReadInput() != 0) {
      if (newPress & kButtonUp) selected = NextEnabled(enabled, selected, -1), redraw = 2;
      if (newPress & kButtonDown) selected = NextEnabled(enabled, selected, 1), redraw = 2;
      if (newPress & OkButton()) return selected;
      if (newPress & (CancelButton() | kButtonTriangle)) return -1;
    }
    if (redraw > 0) {
      DrawMenu(enabled, selected);
      --redraw;
    }
    PresentScreen();
  }
}
