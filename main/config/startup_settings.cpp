// Startup Settings: what the program does when it starts (IOP reset, pages, button
// roles, driver and map files, delays, the configuration folder), the language and font
// files (in force at once) and the program for ESR discs.
#include <cstring>
#include <vector>

#include "main/browser/screen/browse_for_path.h"
#include "main/config/settings.h"
#include "main/config/settings_screen.h"
#include "main/config/settings_screens.h"
#include "main/display/font.h"
#include "main/display/language.h"
#include "main/display/screen.h"
#include "main/display/ui_strings.h"
#include "main/startup/input.h"

namespace {

constexpr int kUiStartupHeading = 114;
constexpr int kItemFirst = 1, kItemPadMapping = 3, kItemCnfPath = 10, kItemLanguage = 12;
constexpr int kItemFont = 13, kItemEsr = 14, kItemReturn = 15;

// The kind selects the line's format, the help legends and what OK and Cancel do, so a new item of
// an existing kind needs only a table row and room in the item numbers.
enum Kind { kToggle, kCounter, kPath };

// One line of the screen, tied to its setting by a pointer to member. Toggles and counters use
// number, path items use path; the other pointer stays null and must not be followed.
struct StartupItem {
  int item;
  int uiString;
  Kind kind;
  int Settings::*number = nullptr;  // toggles and counters
  int lowest = 0;                   // counters: decrements stop above this
  char (Settings::*path)[kPathSize] = nullptr;
  int mode = 0;                     // paths: the browser mode that picks them
  int emptyText = kUiDefaultText;
};

// The item numbers run without a gap and have to match the kItem constants, because MoveCursor
// steps by one and Confirm tests some items by number. The ESR program and Return are not in the
// table: the ESR path is an element of the LK_Path array, which a member pointer of this type
// cannot name.
const StartupItem kItems[] = {
    {1, 115, kToggle, &Settings::Init_Reset_IOP},
    {2, 116, kCounter, &Settings::Menu_Pages, 1},
    {3, 117, kToggle, &Settings::GUI_Swap_Keys},
    {4, 118, kPath, nullptr, 0, &Settings::USBD_FILE, kBrowseUsbdIrx},
    {5, 119, kCounter, &Settings::Init_Delay, 0},
    {6, 120, kCounter, &Settings::LK_auto_Timer, 0},
    {7, 121, kToggle, &Settings::USBKBD_USED},
    {8, 122, kPath, nullptr, 0, &Settings::USBKBD_FILE, kBrowseKbdIrx},
    {9, 123, kPath, nullptr, 0, &Settings::KBDMAP_FILE, kBrowseKbdMap},
    {10, 124, kPath, nullptr, 0, &Settings::CNF_Path, kBrowseCnf, kUiNoneText},
    {11, 125, kPath, nullptr, 0, &Settings::USBMASS_FILE, kBrowseMassIrx},
    {12, 126, kPath, nullptr, 0, &Settings::LANG_FILE, kBrowseLanguage},
    {13, 298, kPath, nullptr, 0, &Settings::FONT_FILE, kBrowseFont},
};

// Null for the ESR and Return items, so callers treat those two separately.
const StartupItem* Find(int item) {
  for (const StartupItem& i : kItems)
    if (i.item == item) return &i;
  return nullptr;
}

// Return stands apart by 8 extra lines: item 14 lies at listTopY + 232 and item 15 at listTopY +
// 256.
int ItemY(int item) { return listTopY + 8 + 16 * item + (item == kItemReturn ? 8 : 0); }

std::string LineOf(const StartupItem& i) {
  const Settings& s = CurrentSettings();
  const char* label = UiString(i.uiString);
  // This item is a toggle too, so it has to be caught before the general toggle format.
  if (i.item == kItemPadMapping) {
    // The literals are split after \xFF because a hex escape would otherwise take in the digit
    // that follows. The digit selects the button symbol, so the swap setting decides which symbol
    // stands before the OK text.
    const char* format = s.GUI_Swap_Keys ? "  %s: \xFF" "1:%s \xFF" "0:%s" : "  %s: \xFF" "0:%s \xFF" "1:%s";
    return FormatText(format, label, UiString(kUiOkText), UiString(56));
  }
  if (i.kind == kToggle) return FormatText("  %s: %s", label, OnOffText(s.*i.number));
  if (i.kind == kCounter) return FormatText("  %s: %d", label, s.*i.number);
  return FormatText("  %s: %s", label, PathOr(s.*i.path, i.emptyText));
}

std::vector<SettingsLine> Lines() {
  std::vector<SettingsLine> lines;
  for (const StartupItem& i : kItems) lines.push_back({ItemY(i.item), LineOf(i)});
  lines.push_back({ItemY(kItemEsr), FormatText("  ESR elf: %s", PathOr(CurrentSettings().LK_Path[kKeyEsr], kUiDefaultText))});
  lines.push_back({ItemY(kItemReturn), FormatText("  %s", UiString(kUiReturnLine))});
  return lines;
}

std::string Help(int item) {
  const StartupItem* i = Find(item);
  if (i != nullptr && i->kind == kToggle) return HelpLine(kUiChange);
  if (i != nullptr && i->kind == kCounter) return HelpLine(kUiAdd, kUiSubtract);
  // A table item that gets this far can only be a path.
  if (i != nullptr || item == kItemEsr) return HelpLine(kUiBrowse, kUiClearText);
  return HelpLine(kUiOkText);
}

int MoveCursor(int item, uint32_t pressed) {
  if (pressed & kButtonUp) return item == kItemFirst ? kItemReturn : item - 1;
  if (pressed & kButtonDown) return item == kItemReturn ? kItemFirst : item + 1;
  return item == kItemReturn ? kItemFirst : kItemReturn;  // Left and Right
}

// Picks a file for the field; true when one was chosen.
bool Pick(char* field, int mode) {
  // Browsing on a copy keeps the field unchanged when nothing is chosen.
  char path[kPathSize];
  std::memcpy(path, field, sizeof path);
  if (pickPath(path, mode) != 1) return false;
  std::memcpy(field, path, sizeof path);
  return true;
}

// What follows from a changed language or font file.
void TakeEffect(int item) {
  Settings& s = CurrentSettings();
  if (item == kItemLanguage) LoadLanguage();
  // A font file that fails to load is also dropped from the settings, so the line shows the
  // default text again.
  if (item == kItemFont && !LoadFont(s.FONT_FILE)) s.FONT_FILE[0] = '\0';
}

bool Confirm(int item) {
  Settings& s = CurrentSettings();
  if (item == kItemReturn) return false;
  if (item == kItemEsr) {
    // The card slot is dropped only from a newly picked path; a cancelled pick leaves the stored
    // one alone.
    if (Pick(s.LK_Path[kKeyEsr], kBrowseElf)) DropCardSlot(s.LK_Path[kKeyEsr]);
    // Any non-empty path marks the key as set, even after a cancelled pick; an empty one keeps the
    // mark it had.
    s.LK_Set[kKeyEsr] = s.LK_Path[kKeyEsr][0] != '\0' ? 1 : s.LK_Set[kKeyEsr];
    return true;
  }
  const StartupItem* i = Find(item);
  if (i == nullptr) return true;
  if (i->kind == kToggle) {
    s.*i->number = !(s.*i->number);
  } else if (i->kind == kCounter) {
    ++(s.*i->number);
  } else if (Pick(s.*i->path, i->mode)) {
    // Only the folder is kept: "mc0:/CONF/A.CNF" becomes "mc0:/CONF/".
    if (item == kItemCnfPath) {
      char* slash = std::strrchr(s.CNF_Path, '/');
      if (slash != nullptr) slash[1] = '\0';
    }
    TakeEffect(item);
  }
  return true;
}

// The Cancel button: clears a path, lowers a counter as far as its lowest value, and ignores
// toggles and Return. Menu_Pages, for example, goes from 2 to 1 and stays there.
void Decrease(int item) {
  Settings& s = CurrentSettings();
  if (item == kItemEsr) {
    s.LK_Path[kKeyEsr][0] = '\0';
    s.LK_Set[kKeyEsr] = 0;
    return;
  }
  const StartupItem* i = Find(item);
  if (i == nullptr || i->kind == kToggle) return;
  if (i->kind == kCounter) {
    if (s.*i->number > i->lowest) --(s.*i->number);
    return;
  }
  (s.*i->path)[0] = '\0';
  // The reload comes after the path is emptied, so the change shows at once; the empty font path
  // brings back the built-in font.
  if (item == kItemLanguage) LoadLanguage();
  if (item == kItemFont) LoadFont("");
}

}  // namespace

// Edits go straight into the current settings, with no copy to restore on leaving. The lines are
// built anew for each drawing, so they follow a changed value or language.
void StartupSettings() {
  int item = kItemFirst;
  RunSettingsScreen(item, {MoveCursor, [&] { return Confirm(item); }, [&] { Decrease(item); }, nullptr,
                           [&] {
                             DrawSettingsScreen(UiString(kUiStartupHeading), Lines(), menuX, ItemY(item), "",
                                                Help(item));
                           }});
}
