// The Configure menu: the twelve launch keys with their titles, three switches, the
// three sub-screens, and OK (save) or Cancel (everything back as it was).
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "main/browser/screen/browse_for_path.h"
#include "main/browser/dialogs/dialogs.h"
#include "main/config/config_file.h"
#include "main/config/settings.h"
#include "main/config/settings_screen.h"
#include "main/config/settings_screens.h"
#include "main/display/font.h"
#include "main/display/language.h"
#include "main/display/screen.h"
#include "main/display/skin.h"
#include "main/display/ui_strings.h"
#include "main/startup/input.h"
#include "main/startup/modules.h"

namespace {

constexpr int kUiButtonSettings = 133;
constexpr int kItemCount = 20;
// Items 0 to 11 are the launch keys, and the same number indexes LK_Path, LK_Title and kKeyLabels,
// so the order here must stay that of the settings' arrays. The other items follow from 12 without
// a gap; ItemY and the range checks below rely on that.
constexpr int kKeyItems = 12;  // auto, the four symbols, L1 R1 L2 R2 L3 R3, Start
constexpr int kItemShowTitles = 12, kItemDiscControl = 13, kItemHidePaths = 14;
constexpr int kItemScreen = 15, kItemStartup = 16, kItemNetwork = 17, kItemOk = 18, kItemCancel = 19;
constexpr int kTitleLimit = 72;

// The key lines' labels, padded to one width.
constexpr const char* kKeyLabels[kKeyItems] = {
    "Default", "\xFF" "0     ", "\xFF" "1     ", "\xFF" "2     ", "\xFF" "3     ", "L1     ",
    "R1     ",  "L2     ",      "R2     ",      "L3     ",      "R3     ",      "START  "};

// Ties a menu line to its switch by a pointer to member, so that drawing and flipping work from
// one table.
struct Toggle {
  int item, uiString;
  int Settings::*field;
};
constexpr Toggle kToggles[] = {{kItemShowTitles, 134, &Settings::Menu_Show_Titles},
                               {kItemDiscControl, 135, &Settings::Init_CDVD_Check},
                               {kItemHidePaths, 136, &Settings::Menu_Hide_Paths}};

// The keys stand 16 apart and the rest form a second block set off from them: START (item 11) lies
// at listTopY + 192, the first switch (item 12) at + 216, Cancel (item 19) at + 328.
int ItemY(int item) { return item < kKeyItems ? listTopY + 16 + 16 * item : listTopY + 216 + 16 * (item - kItemShowTitles); }

// Built afresh from the current settings at each draw, so a changed path or switch shows without
// any further update.
std::vector<SettingsLine> Lines() {
  const Settings& s = CurrentSettings();
  std::vector<SettingsLine> lines;
  for (int key = 0; key < kKeyItems; ++key)
    lines.push_back({ItemY(key), FormatText("  %s: %s", kKeyLabels[key], s.LK_Path[key])});
  for (const Toggle& t : kToggles)
    lines.push_back({ItemY(t.item), FormatText("  %s: %s", UiString(t.uiString), OnOffText(s.*t.field))});
  const int screens[] = {137, 138, 139};
  for (int i = 0; i < 3; ++i) lines.push_back({ItemY(kItemScreen + i), FormatText("  %s...", UiString(screens[i]))});
  lines.push_back({ItemY(kItemOk), FormatText("  %s", UiString(kUiOkText))});
  lines.push_back({ItemY(kItemCancel), FormatText("  %s", UiString(kUiCancelText))});
  return lines;
}

std::string Help(int item) {
  if (item < kKeyItems) return HelpLine(kUiBrowse, kUiClearText, kUiEditTitle);
  if (item <= kItemHidePaths) return HelpLine(kUiChange);
  return HelpLine(kUiOkText);
}

// Up and Down wrap around the ends: Up on item 0 gives 19. Left and Right jump between the blocks:
// Right leads from a key to 12, from 12 to 17 on to 18, and stays put on OK and Cancel; Left leads
// from those two to 12 and from elsewhere to 0.
int MoveCursor(int item, uint32_t pressed) {
  if (pressed & kButtonUp) return item == 0 ? kItemCount - 1 : item - 1;
  if (pressed & kButtonDown) return item == kItemCount - 1 ? 0 : item + 1;
  if (pressed & kButtonLeft) return item >= kItemOk ? kItemShowTitles : 0;
  if (pressed & kButtonRight) return item < kKeyItems ? kItemShowTitles : item < kItemOk ? kItemOk : item;
  return item;
}

// The browser works on a copy, so any result but 1 leaves the launch path as it was.
void PickLaunchPath(int key) {
  Settings& s = CurrentSettings();
  char path[kPathSize];
  std::memcpy(path, s.LK_Path[key], sizeof path);
  if (pickPath(path, kBrowseElf) != 1) return;
  // The stored path names no card slot: mc0:/BOOT/X.ELF is kept as mc:/BOOT/X.ELF.
  DropCardSlot(path);
  std::memcpy(s.LK_Path[key], path, sizeof path);
}

// Edits a copy too; a negative result from TextInput drops it and the old title stays.
void EditTitle(int key) {
  char title[kTitleSize];
  std::memcpy(title, CurrentSettings().LK_Title[key], sizeof title);
  if (TextInput(title, kTitleLimit) >= 0) std::memcpy(CurrentSettings().LK_Title[key], title, sizeof title);
}

// Confirm: the new settings are kept and saved; the main menu gets its GUI skin back.
void Confirm(char* message, const char* fileName) {
  // The write's outcome is not looked at here: the new settings stay in force for this run, and
  // the message carries the report.
  WriteConfigFile(message, fileName);
  if (CurrentSettings().GUI_SKIN_FILE[0] != '\0') SelectGuiSkin();
  if (CurrentSettings().Init_CDVD_Check) LoadCdvdModule();
}

// Cancel: the settings from before the menu, and everything that follows from them.
void Restore(const Settings& previous, char* message) {
  // Must come first, as the steps after it work from the current settings. The sub-screens may
  // already have changed the picture, so putting the values back alone would not bring the old
  // screen back.
  CurrentSettings() = previous;
  ApplyScreenSettings(false);
  SelectGuiSkin();
  LoadLanguage();
  LoadFont(CurrentSettings().FONT_FILE);
  // Leaves the main menu's message line empty after a cancel.
  message[0] = '\0';
  if (CurrentSettings().Init_CDVD_Check) LoadCdvdModule();
}

}  // namespace

// Edits go straight into the current settings and show at once; the copy taken here before the
// first one is what Cancel returns to.
void ConfigureMenu(char* message, const char* fileName) {
  const auto previous = std::make_unique<Settings>(CurrentSettings());
  int item = 0;
  bool confirmed = false;
  RunSettingsScreen(
      item, {MoveCursor,
             [&] {
               Settings& s = CurrentSettings();
               if (item < kKeyItems) PickLaunchPath(item);
               for (const Toggle& t : kToggles)
                 if (t.item == item) s.*t.field = !(s.*t.field);
               if (item == kItemScreen) ScreenSettings();
               if (item == kItemStartup) StartupSettings();
               if (item == kItemNetwork) NetworkSettings();
               // Set anew at each choice and true for OK alone. Returning false ends the screen,
               // so OK and Cancel both close it, while the other items keep it open. Leaving
               // without choosing OK, as with Triangle, finds it still false and restores.
               confirmed = item == kItemOk;
               return item != kItemOk && item != kItemCancel;
             },
             [&] {
               if (item >= kKeyItems) return;
               // An empty string stands for an unset key, so ending both texts at their first byte
               // is enough.
               CurrentSettings().LK_Path[item][0] = '\0';
               CurrentSettings().LK_Title[item][0] = '\0';
             },
             [&] {
               if (item < kKeyItems) EditTitle(item);
             },
             [&] {
               // The selected key's title is passed along separately because the key lines show
               // only paths.
               const char* title = item < kKeyItems ? CurrentSettings().LK_Title[item] : "";
               DrawSettingsScreen(UiString(kUiButtonSettings), Lines(), menuX, ItemY(item), title, Help(item));
             }});
  if (confirmed)
    Confirm(message, fileName);
  else
    Restore(*previous, message);
}
