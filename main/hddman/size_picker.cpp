/*
 * Lets the user choose a partition size with the pad. PickPartitionSize holds the value and loops:
 * it reads input, passes new presses to StepPartitionSize, redraws after a change and presents the
 * frame. DrawPicker paints the manager's screen first and the pop-up over it. Steps are clamped
 * between the caller's minimum and kLargestPartitionMb.
 */
#include "main/hddman/size_picker.h"

#include <cstdio>

#include "main/display/screen.h"
#include "main/display/screen_template.h"
#include "main/display/text.h"
#include "main/display/ui_strings.h"
#include "main/hddman/hdd_manager_draw.h"
#include "main/startup/input.h"

namespace {

constexpr int kBarWidth = 152;
constexpr int kBarScaleMb = 130944;  // the bar's full width: the largest size less 128 MB

int Increase(int value, int amount) { return value + amount > kLargestPartitionMb ? kLargestPartitionMb : value + amount; }
int Decrease(int value, int amount, int minimum) { return value - amount < minimum ? minimum : value - amount; }

void DrawPicker(int value) {
  DrawHddManager();
  const int x1 = screenWidth / 2 - 112, x2 = screenWidth / 2 + 112;
  const int y1 = screenHeight / 2 - 48, y2 = screenHeight / 2 + 40;
  FillPopup(GuiColour(1), x1, y1, x2, y2);
  DrawFrame(x1, y1, x2, y2, GuiColour(2));
  char text[96];
  std::snprintf(text, sizeof text, "%d %s", value, UiString(181));
  // This first call supplies the width from which the second one centres the text.
  const int width = PrintText(text, 0, 0, 0, false);
  PrintText(text, screenWidth / 2 - width / 2, y1 + 12, GuiColour(4), true);
  std::snprintf(text, sizeof text, "128%s            %3d%s", UiString(181), 128, UiString(182));
  const int labelWidth = PrintText(text, 0, 0, 0, false);
  PrintText(text, screenWidth / 2 - labelWidth / 2, y1 + 36, GuiColour(4), true);
  const int barX = screenWidth / 2 - kBarWidth / 2;
  const int barY = y1 + 60;
  FillRect(GuiColour(2), barX, barY, barX + kBarWidth, barY + 4);
  // Maps the size onto the bar's 152 pixels: 128 MB lands at offset 0, 65536 at 76 and 131072 at
  // 152. The marker reaches 2 pixels to either side of that point.
  const int marker = barX + static_cast<int>(static_cast<int64_t>(value) * kBarWidth / kBarScaleMb);
  FillRect(GuiColour(3), marker - 2, barY - 4, marker + 2, barY + 8);
  const char ok = swapKeys ? '1' : '0';
  const char cancel = swapKeys ? '0' : '1';
  char help[192];
  // The literal is split before "3:" because a hex escape takes in every hex digit that follows;
  // unsplit, the 3 would become part of \xFF.
  std::snprintf(help, sizeof help,
                "\xFF%c:%s \xFF%c:%s \xFF" "3:%s \xFF</\xFF::-/+128%s L1/R1:-/+1%s L2/R2:-/+10%s", ok, UiString(55),
                cancel, UiString(57), UiString(62), UiString(181), UiString(182), UiString(182));
  DrawScreenTemplate(UiString(239), help);
}

}  // namespace

// Below 1024 or 10240, R1 and R2 first jump to that size, so 128 goes to 1024 and then 2048, not
// to 1152. The tests are not exclusive: Right and R1 pressed together at 512 give 640, then 1024.
int StepPartitionSize(int value, uint32_t buttons, int minimum) {
  if (buttons & kButtonRight) value = Increase(value, 128);
  if (buttons & kButtonLeft) value = Decrease(value, 128, minimum);
  if (buttons & kButtonR1) value = value < 1024 ? 1024 : Increase(value, 1024);
  if (buttons & kButtonL1) value = Decrease(value, 1024, minimum);
  if (buttons & kButtonR2) value = value < 10240 ? 10240 : Increase(value, 10240);
  if (buttons & kButtonL2) value = Decrease(value, 10240, minimum);
  return value;
}

int PickPartitionSize(int minimum) {
  int value = minimum;
  // Counts the frames still to be drawn: the first view and each change are painted for two frames
  // in a row, after which the loop only presents.
  int redraw = 2;
  for (;;) {
    WaitPadReady(0, 0);
    if (ReadInput() != 0) {
      if (newPress & OkButton()) return value;
      if (newPress & (CancelButton() | kButtonTriangle)) return -1;
      const int stepped = StepPartitionSize(value, newPress, minimum);
      // A step stopped by a limit leaves the value as it was and causes no redraw.
      if (stepped != value) value = stepped, redraw = 2;
    }
    if (redraw > 0) {
      DrawPicker(value);
      --redraw;
    }
    PresentScreen();
  }
}
