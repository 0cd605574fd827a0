// Skin Settings: the plain and the GUI skin picture, each previewed before it is
// applied, the skin's brightness and whether the main menu shows its list over the GUI
// skin. A path changed here stays only when it was applied.
#include <cstring>
#include <vector>

#include "main/browser/screen/browse_for_path.h"
#include "main/config/settings.h"
#include "main/config/settings_screen.h"
#include "main/config/settings_screens.h"
#include "main/display/screen.h"
#include "main/display/skin.h"
#include "main/display/text.h"
#include "main/display/ui_strings.h"
#include "main/platform/gskit.h"
#include "main/startup/input.h"

namespace {

constexpr int kUiSkinSettingsHeading = 47, kUiSkinPath = 48, kUiApplyNewSkin = 49, kUiBrightness = 50;
constexpr int kUiNormal = 98, kUiGui = 314, kUiApplyGuiSkin = 315, kUiSkinPreview = 316, kUiShowMenu = 319;
constexpr int kItemSkinPath = 1, kItemApplySkin = 2, kItemBrightness = 3, kItemGuiSkinPath = 4;
constexpr int kItemApplyGuiSkin = 5, kItemShowMenu = 6, kItemReturn = 7;
constexpr int kMaxBrightness = 100;

// State of one visit to the screen. While it is open, the path fields in the settings hold the
// candidates being tried, and the copies here hold the paths last applied.
struct SkinScreen {
  int item = kItemSkinPath;
  int brightness = 50;        // shown on the preview; becomes SKIN_Brightness when applied
  int previewMode = kSkinPreviewPlain;
  char plainPath[kPathSize];  // the paths in force: what leaving puts back
  char guiPath[kPathSize];
};

void Preview(SkinScreen& screen, int mode) {
  screen.previewMode = mode;
  LoadSkinPicture(mode);
}

// The browser works on a copy, so any result other than 1 leaves the field as it was.
void PickPicture(char* field, int mode) {
  char path[kPathSize];
  std::memcpy(path, field, sizeof path);
  if (pickPath(path, mode) == 1) std::memcpy(field, path, sizeof path);
}

// Draws the preview at half the screen's width and height, centred across and 60 lines below the
// middle. On a 640 x 448 screen it spans x 160 to 480 and y 172 to 396.
void DrawPreview(const SkinScreen& screen) {
  const int x1 = screenWidth / 4, y1 = screenHeight / 4 + 60;
  const int x2 = 3 * screenWidth / 4, y2 = 3 * screenHeight / 4 + 60;
  const GSTEXTURE* preview = PreviewTexture();
  if (preview != nullptr) {
    const uint64_t modulation = BrightnessColour(screen.brightness);
    gsKit_prim_sprite_texture(gsGlobal, preview, static_cast<float>(x1), static_cast<float>(y1), 0.0f, 0.0f,
                              static_cast<float>(x2), static_cast<float>(y2), static_cast<float>(preview->Width),
                              static_cast<float>(preview->Height), 0, modulation);
    BrightnessColour(50);
  } else {
    // With no picture loaded, a plain rectangle keeps the frame and its label in place.
    FillRect(GuiColour(1), x1, y1, x2, y2);
  }
  DrawFrame(x1 - 2, y1 - 1, x2 + 1, y2, GuiColour(2));
  const int kind = screen.previewMode == kSkinPreviewPlain ? kUiNormal : kUiGui;
  PrintText(FormatText("%s %s", UiString(kind), UiString(kUiSkinPreview)).c_str(), x1, y1 + 2, GuiColour(4), true);
}

void Draw(const SkinScreen& screen) {
  const Settings& s = CurrentSettings();
  // Items count from 1, which leaves the row at listTopY to the heading.
  const auto y = [](int item) { return listTopY + 16 * item; };
  const std::vector<SettingsLine> lines = {
      {y(kItemSkinPath), FormatText("  %s: %s", UiString(kUiSkinPath), PathOr(s.SKIN_FILE, kUiNullText))},
      {y(kItemApplySkin), FormatText("  %s", UiString(kUiApplyNewSkin))},
      {y(kItemBrightness), FormatText("  %s: %d", UiString(kUiBrightness), screen.brightness)},
      {y(kItemGuiSkinPath), FormatText("  %s %s: %s", UiString(kUiGui), UiString(kUiSkinPath),
                                       PathOr(s.GUI_SKIN_FILE, kUiNullText))},
      {y(kItemApplyGuiSkin), FormatText("  %s", UiString(kUiApplyGuiSkin))},
      {y(kItemShowMenu), FormatText("  %s: %s", UiString(kUiShowMenu), OnOffText(s.Show_Menu))},
      {y(kItemReturn), FormatText("  %s", UiString(kUiReturnLine))},
  };
  const int item = screen.item;
  // The legends have to agree with what Confirm and Decrease do for the same item.
  const std::string help = item == kItemSkinPath || item == kItemGuiSkinPath ? HelpLine(kUiEdit, kUiClearText)
                           : item == kItemBrightness                         ? HelpLine(kUiAdd, kUiSubtract)
                           : item == kItemShowMenu                           ? HelpLine(kUiChange)
                                                                             : HelpLine(kUiOkText);
  DrawSettingsScreen(UiString(kUiSkinSettingsHeading), lines, menuX, y(item), "", help);
  DrawPreview(screen);
}

// Up and Down step and wrap around. Left jumps to the first item and Right to Return; when the
// cursor is already there, each jumps to the opposite end. The tests run in order, so Up wins when
// several buttons are down.
int MoveCursor(int item, uint32_t pressed) {
  if (pressed & kButtonUp) return item == kItemSkinPath ? kItemReturn : item - 1;
  if (pressed & kButtonDown) return item == kItemReturn ? kItemSkinPath : item + 1;
  if (pressed & kButtonLeft) return item == kItemSkinPath ? kItemReturn : kItemSkinPath;
  if (pressed & kButtonRight) return item == kItemReturn ? kItemSkinPath : kItemReturn;
  return item;
}

// The OK button; false when the screen is left.
bool Confirm(SkinScreen& screen) {
  Settings& s = CurrentSettings();
  switch (screen.item) {
    case kItemSkinPath:
      PickPicture(s.SKIN_FILE, kBrowseSkinJpg);
      Preview(screen, kSkinPreviewPlain);
      break;
    case kItemApplySkin:
      // Cleared before the load, so the flag is already down when the current skin is read.
      guiSkinInUse = false;
      LoadSkinPicture(kSkinCurrent);
      s.SKIN_Brightness = screen.brightness;
      // Applying makes the candidate the path that leaving keeps; without this copy SkinSettings
      // would put the older one back.
      std::memcpy(screen.plainPath, s.SKIN_FILE, sizeof screen.plainPath);
      Preview(screen, kSkinPreviewPlain);
      break;
    case kItemBrightness:
      // Brightness changes only while a preview is loaded to show it, and stops at 100. It reaches
      // the settings only through Apply New Skin.
      if (previewLoaded && screen.brightness < kMaxBrightness) ++screen.brightness;
      break;
    case kItemGuiSkinPath:
      PickPicture(s.GUI_SKIN_FILE, kBrowseGuiSkinJpg);
      Preview(screen, kSkinPreviewGui);
      break;
    case kItemApplyGuiSkin:
      // For the GUI skin, applying only records the path as the one to keep and previews it again;
      // the brightness and guiSkinInUse stay as they are.
      std::memcpy(screen.guiPath, s.GUI_SKIN_FILE, sizeof screen.guiPath);
      Preview(screen, kSkinPreviewGui);
      break;
    // Written straight to the settings, so unlike the paths it needs no apply step and survives
    // leaving.
    case kItemShowMenu: s.Show_Menu = !s.Show_Menu; break;
    case kItemReturn: return false;
    default: break;
  }
  return true;
}

// The Cancel button. A cleared path is a candidate like a picked one: it lasts only if the
// matching apply item is confirmed afterwards. On the apply items, Show Menu and Return the button
// does nothing.
void Decrease(SkinScreen& screen) {
  Settings& s = CurrentSettings();
  if (screen.item == kItemSkinPath) {
    s.SKIN_FILE[0] = '\0';
    Preview(screen, kSkinPreviewPlain);
  } else if (screen.item == kItemGuiSkinPath) {
    s.GUI_SKIN_FILE[0] = '\0';
    Preview(screen, kSkinPreviewGui);
  } else if (screen.item == kItemBrightness && previewLoaded && screen.brightness > 0) {
    --screen.brightness;
  }
}

}  // namespace

// Copies the paths in force, runs the screen, then writes the copies back. With A in force,
// picking B and leaving restores A; picking B, applying it, then picking C and leaving keeps B.
void SkinSettings() {
  Settings& s = CurrentSettings();
  SkinScreen screen;
  screen.brightness = s.SKIN_Brightness;
  std::memcpy(screen.plainPath, s.SKIN_FILE, sizeof screen.plainPath);
  std::memcpy(screen.guiPath, s.GUI_SKIN_FILE, sizeof screen.guiPath);
  Preview(screen, kSkinPreviewPlain);
  // The lambdas refer to the local screen, which is sound because the loop returns before this
  // function does. The loop also moves screen.item itself, so Confirm, Decrease and Draw see the
  // current item.
  RunSettingsScreen(screen.item, {MoveCursor, [&] { return Confirm(screen); }, [&] { Decrease(screen); },
                                  nullptr, [&] { Draw(screen); }});
  Settings& after = CurrentSettings();
  // Reached however the loop ends, so Triangle and the Return item treat unapplied paths alike.
  std::memcpy(after.SKIN_FILE, screen.plainPath, sizeof after.SKIN_FILE);
  std::memcpy(after.GUI_SKIN_FILE, screen.guiPath, sizeof after.GUI_SKIN_FILE);
}
