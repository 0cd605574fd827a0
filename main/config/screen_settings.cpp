// Screen Settings: the grid of the eight colours' components, the TV mode, position
// and interlace, the skin screen and skin files, the menu title and display switches,
// and the reset to the default look.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "main/browser/dialogs/dialogs.h"
#include "main/config/settings.h"
#include "main/config/settings_screen.h"
#include "main/config/settings_screens.h"
#include "main/config/skin_file.h"
#include "main/display/screen.h"
#include "main/display/screen_template.h"
#include "main/display/skin.h"
#include "main/display/text.h"
#include "main/display/ui_strings.h"
#include "main/startup/input.h"

namespace {

// A component's item number is 3 * colour + k, with k 0 for red, 1 for green and 2 for blue: item
// 7 is the green of the third colour.
constexpr int kComponentItems = 3 * kGuiColourCount;  // 0 .. 23
// The numbers run on from 24 without gaps, because kItemY is indexed by item - 24.
constexpr int kItemTvMode = 24, kItemScreenX = 25, kItemScreenY = 26, kItemInterlace = 27;
constexpr int kItemSkinSettings = 28, kItemLoadSkin = 29, kItemSaveSkin = 30, kItemMenuTitle = 31;
constexpr int kItemMenuFrame = 32, kItemPopupsOpaque = 33, kItemReturn = 34, kItemDefaults = 35;
constexpr int kLastItem = kItemDefaults;
// Stays below the 40 characters that Menu_Title can hold.
constexpr int kMenuTitleLimit = 36;
constexpr int kComponentMax = 255;

// DrawGrid reads strings 95 to 98 as one run, kUiBackgr + 0 to 3.
constexpr int kUiColor = 94, kUiBackgr = 95, kUiGraph = 99, kUiTvMode = 100, kUiScreenX = 101;
constexpr int kUiScreenY = 102, kUiInterlace = 103, kUiSkinSettings = 106, kUiMenuTitle = 107;
constexpr int kUiMenuFrame = 111, kUiPopupsOpaque = 112, kUiDefaults = 113, kUiLoadSkin = 320;
constexpr int kUiSaveSkin = 321;

// The line items below the grid: their y under listTopY and the groups Left and Right
// move between (each group named by its first item).
constexpr int kItemY[] = {112, 136, 152, 176, 200, 216, 232, 256, 280, 296, 320, 336};
// Must stay ascending: GroupStart keeps the last start not above the item, and Right takes the
// first one beyond the current group.
constexpr int kGroupStarts[] = {24, 25, 27, 28, 31, 32, 34};

int ColumnWidth() { return (screenWidth - menuX - 64) / 8; }
int ColumnCentre(int colour) { return menuX + (colour + 1) * ColumnWidth(); }

// Red is the lowest byte: 0xA0B0C0 gives 0xC0 for k 0 and 0xA0 for k 2.
int Component(int colour, int k) { return static_cast<int>((CurrentSettings().GUI_Col[colour] >> (8 * k)) & 0xFF); }

// The colour from its three components: alpha becomes 0.
void SetComponent(int colour, int k, int value) {
  // The value must be 0 to 255, since the parts are added up: 256 for red would carry into green.
  uint64_t parts[3];
  for (int i = 0; i < 3; ++i) parts[i] = static_cast<uint64_t>(i == k ? value : Component(colour, i));
  CurrentSettings().GUI_Col[colour] = parts[0] + parts[1] * 256 + parts[2] * 65536;
}

// Item 30 gives 28. An item below 24 gives 24, the value the search starts from.
int GroupStart(int item) {
  int start = kGroupStarts[0];
  for (int g : kGroupStarts)
    if (g <= item) start = g;
  return start;
}

int MoveCursor(int item, uint32_t pressed) {
  const bool grid = item < kComponentItems;
  // Up from the TV mode enters the first column at its blue, item 2. Inside the grid it runs on
  // into the previous column, so the red at 3 goes to the blue at 2.
  if (pressed & kButtonUp) return item == 0 ? kLastItem : item == kItemTvMode ? 2 : item - 1;
  // Down does not run on into the next column: the blue of any colour leads to the TV mode.
  if (pressed & kButtonDown) return item == kLastItem ? 0 : (grid && item % 3 == 2) ? kItemTvMode : item + 1;
  if (pressed & kButtonLeft) {
    if (grid) return item >= 3 ? item - 3 : item;
    // Needs its own case: start - 1 would be 23, for which GroupStart gives 24 again, and the
    // cursor would stick.
    if (item == kItemTvMode) return kComponentItems - 3;  // the red of colour 8
    const int start = GroupStart(item);
    // From item 29 the group starts at 28, and GroupStart(27) gives 27, the start of the group
    // before.
    return GroupStart(start - 1);
  }
  if (pressed & kButtonRight) {
    // All three components of the last column lead to the TV mode: 22 + 3 is 25, which is past the
    // grid.
    if (grid) return item + 3 < kComponentItems ? item + 3 : kItemTvMode;
    const int start = GroupStart(item);
    for (int g : kGroupStarts)
      if (g > start) return g;
    // Already in the last group, so 35 goes back to its first item and 34 stays.
    return kItemReturn;
  }
  return item;
}

const char* TvModeText(int mode) { return mode == 1 ? "NTSC" : mode == 2 ? "PAL" : "AUTO"; }

std::vector<SettingsLine> Lines() {
  const Settings& s = CurrentSettings();
  const auto y = [](int item) { return listTopY + kItemY[item - kItemTvMode]; };
  return {
      {y(kItemTvMode), FormatText("  %s: %s", UiString(kUiTvMode), TvModeText(s.TV_mode))},
      {y(kItemScreenX), FormatText("  %s: %d", UiString(kUiScreenX), s.Screen_X)},
      {y(kItemScreenY), FormatText("  %s: %d", UiString(kUiScreenY), s.Screen_Y)},
      {y(kItemInterlace), FormatText("  %s: %s", UiString(kUiInterlace), OnOffText(s.Screen_Interlace))},
      {y(kItemSkinSettings), FormatText("  %s...", UiString(kUiSkinSettings))},
      {y(kItemLoadSkin), FormatText("  %s...", UiString(kUiLoadSkin))},
      {y(kItemSaveSkin), FormatText("  %s...", UiString(kUiSaveSkin))},
      {y(kItemMenuTitle), FormatText("  %s: %s", UiString(kUiMenuTitle), PathOr(s.Menu_Title, kUiNullText))},
      {y(kItemMenuFrame), FormatText("  %s: %s", UiString(kUiMenuFrame), OnOffText(s.Menu_Frame))},
      {y(kItemPopupsOpaque), FormatText("  %s: %s", UiString(kUiPopupsOpaque), OnOffText(s.Popup_Opaque))},
      {y(kItemReturn), FormatText("  %s", UiString(kUiReturnLine))},
      {y(kItemDefaults), FormatText("  %s", UiString(kUiDefaults))},
  };
}

void PrintCentred(const std::string& text, int centre, int y, uint64_t colour) {
  const int maxWidth = ColumnWidth() - 4;
  // This call passes false and serves only to get the width; the second one draws. Both use the
  // same limit, so the text is centred by the width it is drawn with.
  const int width = PrintText(text.c_str(), 0, 0, 0, false, maxWidth);
  PrintText(text.c_str(), centre - width / 2, y, colour, true, maxWidth);
}

void DrawGrid() {
  const uint64_t normal = GuiColour(4);
  const char* rowNames[] = {"R:", "G:", "B:"};
  for (int k = 0; k < 3; ++k) PrintText(rowNames[k], menuX, listTopY + 32 + 16 * k, normal, true);
  for (int c = 0; c < kGuiColourCount; ++c) {
    const int centre = ColumnCentre(c);
    PrintCentred(FormatText("%s%d", UiString(kUiColor), c + 1), centre, listTopY, normal);
    // Colours 0 to 3 have names of their own; 4 to 7 are numbered 1 to 4 by c - 3.
    const std::string role = c < 4 ? UiString(kUiBackgr + c) : FormatText("%s%d", UiString(kUiGraph), c - 3);
    PrintCentred(role, centre, listTopY + 16, normal);
    for (int k = 0; k < 3; ++k)
      PrintText(FormatText("%02X", Component(c, k)).c_str(), centre - 8, listTopY + 32 + 16 * k, normal, true);
    PrintText("\xFF" "4", centre - 8, listTopY + 80, CurrentSettings().GUI_Col[c], true);
  }
}

std::string Help(int item) {
  // The legends have to agree with what Confirm and Decrease do for the same item.
  if (item < kComponentItems || item == kItemScreenX || item == kItemScreenY) return HelpLine(kUiAdd, kUiSubtract);
  if (item == kItemTvMode || item == kItemInterlace || item == kItemMenuFrame || item == kItemPopupsOpaque)
    return HelpLine(kUiChange);
  if (item == kItemMenuTitle) return HelpLine(kUiEdit, kUiClearText);
  return HelpLine(kUiOkText);
}

void Draw(int item, const std::string& message) {
  int cursorX = menuX, cursorY = listTopY;
  if (item < kComponentItems) {
    // With menuX 27 and columns 68 wide, item 7 has its centre at 27 + 3 * 68 = 231, so the cursor
    // stands at x 199 in the second row.
    cursorX = ColumnCentre(item / 3) - 32;
    cursorY = listTopY + 32 + 16 * (item % 3);
  } else {
    cursorY = listTopY + kItemY[item - kItemTvMode];
  }
  DrawSettingsScreen(nullptr, Lines(), cursorX, cursorY, message.c_str(), Help(item));
  // Has to come after DrawSettingsScreen, which clears the screen and would wipe the grid.
  DrawGrid();
}

// Menu_Title is not touched, so the user's title survives the reset.
void ResetLook() {
  Settings& s = CurrentSettings();
  s.SKIN_FILE[0] = '\0';
  s.GUI_SKIN_FILE[0] = '\0';
  LoadSkinPicture(kSkinCurrent);
  s.Screen_X = defaultScreenX;
  s.Screen_Y = defaultScreenY;
  std::memcpy(s.GUI_Col, defaultGuiColours, sizeof s.GUI_Col);
  s.Screen_Interlace = 1;
  s.Menu_Frame = 1;
  s.Show_Menu = 1;
  s.SKIN_Brightness = 50;
  s.Popup_Opaque = 0;
  s.TV_mode = 0;
  // Comes last, when the mode, interlace and offsets all hold their new values.
  ApplyScreenSettings(false);
}

void EditMenuTitle() {
  Settings& s = CurrentSettings();
  char title[kMenuTitleSize];
  std::memcpy(title, s.Menu_Title, sizeof title);
  // The dialog edits a copy, so a negative result leaves the stored title as it was.
  if (TextInput(title, kMenuTitleLimit) >= 0) std::memcpy(s.Menu_Title, title, sizeof title);
}

// The OK button on an item; false when the screen is left. The skin files' results go
// to message, which the screen shows until the next press (its own redraw would wipe
// what the dialog put on the message line before anyone could read it).
bool Confirm(int item, std::string& message) {
  Settings& s = CurrentSettings();
  if (item < kComponentItems) {
    const int value = Component(item / 3, item % 3);
    // At 255 the value is written back unchanged, which still sets the alpha byte to 0.
    SetComponent(item / 3, item % 3, value < kComponentMax ? value + 1 : value);
    return true;
  }
  switch (item) {
    case kItemTvMode:
      // Cycles 0 (AUTO), 1 (NTSC), 2 (PAL) and back to 0.
      s.TV_mode = (s.TV_mode + 1) % 3;
      ApplyScreenSettings(true);
      break;
    case kItemScreenX: ++s.Screen_X; ApplyScreenSettings(false); break;
    case kItemScreenY: ++s.Screen_Y; ApplyScreenSettings(false); break;
    case kItemInterlace:
      s.Screen_Interlace = !s.Screen_Interlace;
      ApplyScreenSettings(true);
      break;
    case kItemSkinSettings: SkinSettings(); break;
    case kItemLoadSkin: LoadSkinDialog(); message = lastMessage; break;
    case kItemSaveSkin: SaveSkinDialog(); message = lastMessage; break;
    case kItemMenuTitle: EditMenuTitle(); break;
    case kItemMenuFrame: s.Menu_Frame = !s.Menu_Frame; break;
    case kItemPopupsOpaque: s.Popup_Opaque = !s.Popup_Opaque; break;
    // The false passes through HandlePress and ends RunSettingsScreen.
    case kItemReturn: return false;
    case kItemDefaults: ResetLook(); break;
    default: break;
  }
  return true;
}

// Items that match none of the branches, such as the switches, ignore the button.
void Decrease(int item) {
  Settings& s = CurrentSettings();
  if (item < kComponentItems) {
    const int value = Component(item / 3, item % 3);
    SetComponent(item / 3, item % 3, value > 0 ? value - 1 : value);
  } else if (item == kItemScreenX || item == kItemScreenY) {
    int& offset = item == kItemScreenX ? s.Screen_X : s.Screen_Y;
    if (offset > 0) --offset;
    ApplyScreenSettings(false);
  } else if (item == kItemMenuTitle) {
    // Lines shows an empty title as the kUiNullText string.
    s.Menu_Title[0] = '\0';
  }
}

}  // namespace

void ScreenSettings() {
  int item = 0;
  std::string message;
  // The callbacks capture item and message by reference. RunSettingsScreen stores each move in the
  // same item, so Confirm, Decrease and Draw work on the current position.
  RunSettingsScreen(item, {[&](int at, uint32_t pressed) {
                             message.clear();
                             return MoveCursor(at, pressed);
                           },
                           [&] {
                             message.clear();
                             return Confirm(item, message);
                           },
                           [&] {
                             message.clear();
                             Decrease(item);
                           },
                           nullptr, [&] { Draw(item, message); }});
}
