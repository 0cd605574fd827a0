// Network Settings: the console's address, netmask and gateway as four numbers each,
// saved to IPCONFIG.DAT from here (independently of the Configure menu's OK or Cancel).
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "main/config/ip_config.h"
#include "main/config/settings.h"
#include "main/config/settings_screen.h"
#include "main/config/settings_screens.h"
#include "main/display/screen.h"
#include "main/display/text.h"
#include "main/display/ui_strings.h"
#include "main/startup/input.h"

namespace {

constexpr int kUiNetworkHeading = 127, kUiIpAddress = 128, kUiSaveTo = 131, kUiRightToEdit = 132;
constexpr int kUiSave = 243;
// Rows and columns count from 1. Column 1 is the label and columns 2 to 5 are the four numbers,
// hence the indexes row - 1 and column - 2 further down.
constexpr int kAddressRows = 3, kRowSave = 4, kRowReturn = 5, kColumns = 5;
constexpr int kNumberMax = 255;

// In the order of the labels, since row r takes its label from kUiIpAddress + r. The entries point
// at the shared texts themselves, so writing through them changes what SaveIpConfig stores.
char* const kTexts[kAddressRows] = {ipAddress, ipNetmask, ipGateway};

struct NetworkScreen {
  int numbers[kAddressRows][4] = {};
  int row = 1, column = 1;
  char message[kPathSize] = "";
};

// 5 more than the longest label, in characters: where the numbers start.
int NumberColumn() {
  size_t longest = 0;
  for (int r = 0; r < kAddressRows; ++r) longest = std::max(longest, std::strlen(UiString(kUiIpAddress + r)));
  return static_cast<int>(longest) + 5;
}

// With a list top of 56 the five rows lie at 80, 96, 112, 136 and 160.
int RowY(int row) { return row <= kAddressRows ? listTopY + 24 + 16 * (row - 1) : row == kRowSave ? listTopY + 80 : listTopY + 104; }

void Draw(const NetworkScreen& screen) {
  const int n = NumberColumn();
  std::vector<SettingsLine> lines;
  char savePath[kPathSize];
  // Resolved again for each draw, so the path shown follows a file that a save has just created.
  IpConfigSavePath(savePath);
  lines.push_back({RowY(kRowSave), FormatText("  %s \"%s\"", UiString(kUiSaveTo), savePath)});
  lines.push_back({RowY(kRowReturn), FormatText("  %s", UiString(kUiReturnLine))});
  // A number with its " . " is 6 characters of 8 pixels, hence the step of 48. For n = 15 and
  // menuX = 27, column 2 gives 27 + 120 + 96 - 105 = 138, 9 pixels left of the first number at
  // 147.
  const int cursorX = screen.column == 1 ? menuX : menuX + 8 * n + 48 * screen.column - 105;
  std::string help = screen.row == kRowSave     ? HelpLine(kUiSave)
                     : screen.row == kRowReturn ? HelpLine(kUiOkText)
                     : screen.column > 1        ? HelpLine(kUiAdd, kUiSubtract)
                                                : FormatText("%s \xFF" "3:%s", UiString(kUiRightToEdit), UiString(kUiReturn));
  DrawSettingsScreen(UiString(kUiNetworkHeading), lines, cursorX, RowY(screen.row), screen.message, help);
  for (int r = 0; r < kAddressRows; ++r) {
    const int y = RowY(r + 1);
    PrintText(FormatText("%s:", UiString(kUiIpAddress + r)).c_str(), menuX + 16, y, GuiColour(4), true);
    const int* v = screen.numbers[r];
    // Padding to three digits, 10 as 010, keeps the numbers in fixed columns under the cursor
    // steps.
    PrintText(FormatText("%.3i . %.3i . %.3i . %.3i", v[0], v[1], v[2], v[3]).c_str(), menuX + 8 * n, y,
              GuiColour(4), true);
  }
}

// The column is kept between the address rows, so one can walk down the same number of each. Save
// and Return have no columns, so reaching them sets it back to 1. Up and Down wrap round; Left and
// Right stop at the ends.
void Move(NetworkScreen& screen, uint32_t pressed) {
  if (pressed & kButtonUp) {
    screen.row = screen.row == 1 ? kRowReturn : screen.row - 1;
    if (screen.row == kRowReturn) screen.column = 1;
  } else if (pressed & kButtonDown) {
    screen.row = screen.row == kRowReturn ? 1 : screen.row + 1;
    if (screen.row >= kRowSave) screen.column = 1;
  } else if (screen.row <= kAddressRows) {
    if ((pressed & kButtonLeft) && screen.column > 1) --screen.column;
    if ((pressed & kButtonRight) && screen.column < kColumns) ++screen.column;
  }
}

// Until this runs, edits exist only in screen.numbers, and leaving the screen drops them. The
// numbers are at most 255, so the longest text is 15 characters and fits the 16 bytes with its
// NUL.
void Save(NetworkScreen& screen) {
  for (int r = 0; r < kAddressRows; ++r) {
    const int* v = screen.numbers[r];
    std::snprintf(kTexts[r], 16, "%i.%i.%i.%i", v[0], v[1], v[2], v[3]);
  }
  SaveIpConfig(screen.message);
}

// The OK button; false when the screen is left.
bool Confirm(NetworkScreen& screen) {
  if (screen.row == kRowSave) {
    Save(screen);
    return true;
  }
  // On a label OK leaves just as Return does; past this line the column is at least 2, which the
  // index below relies on.
  if (screen.row == kRowReturn || screen.column == 1) return false;
  int& number = screen.numbers[screen.row - 1][screen.column - 2];
  if (number < kNumberMax) ++number;
  return true;
}

void Decrease(NetworkScreen& screen) {
  if (screen.row > kAddressRows || screen.column == 1) return;
  int& number = screen.numbers[screen.row - 1][screen.column - 2];
  if (number > 0) --number;
}

}  // namespace

void NetworkSettings() {
  NetworkScreen screen;
  for (int r = 0; r < kAddressRows; ++r) {
    // Parts that the text lacks keep the 0 from the initialiser: "10.0" becomes 10, 0, 0, 0.
    SplitAddress(kTexts[r], screen.numbers[r]);
    // SplitAddress lets larger values through, so 300, for example, is brought down to 255 before
    // it is shown or saved.
    for (int& number : screen.numbers[r]) number = std::min(std::max(number, 0), kNumberMax);
  }
  int row = 1;  // the loop's item: the row (the column lives in the screen)
  // Move returns screen.row, which keeps the loop's row and the screen's in step; both start at 1.
  RunSettingsScreen(row, {[&](int, uint32_t pressed) {
                            Move(screen, pressed);
                            return screen.row;
                          },
                          [&] { return Confirm(screen); }, [&] { Decrease(screen); }, nullptr,
                          [&] { Draw(screen); }});
}
