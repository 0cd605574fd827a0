/*
 * Runs the pop-up menu of the file manager, from working out which items apply to starting the
 * chosen one. RunBrowserMenu opens the menu screen, which computes the enabled items once, then
 * loops over drawing, presenting and reading the pad until an item or -1 comes back. The item
 * number ties everything together: it indexes the enabled flags, the text table and the rows on
 * screen, and selects the action in the final switch. The enabling rules read the folder path,
 * cursor and marks from the state, and the shared clipboard, listing and settings.
 */
#include "main/browser/screen/browser_menu.h"

#include <cstdio>
#include <cstring>
#include <initializer_list>

#include "main/browser/screen/browser_draw.h"
#include "main/browser/screen/browser_menu_actions.h"
#include "main/browser/screen/browser_navigation.h"
#include "main/browser/screen/browser_strings.h"
#include "main/browser/device_io/card_image_mount.h"
#include "main/browser/listing/file_list.h"
#include "main/display/screen.h"
#include "main/display/text.h"
#include "main/display/ui_strings.h"
#include "main/startup/input.h"

namespace {

// Indexed by BrowserMenuItem, so the order must follow that enum. The two mount entries only fill
// their places, because BrowserMenuItemText builds those texts itself.
constexpr int kItemStrings[kMenuItemCount] = {140, 141, 142, 146, 147, 143, 186, 144, 309, 322, 322, 145};
constexpr int kMenuTop = 64;
// 208 pixels hold twelve rows of 16 and a margin of 8 above and below; another item needs a larger
// bottom value.
constexpr int kMenuBottom = 272;

bool StartsWith(const char* text, const char* prefix) {
  return std::strncmp(text, prefix, std::strlen(prefix)) == 0;
}

bool OnMemoryCard(const char* path) { return StartsWith(path, "mc") || StartsWith(path, "vmc"); }

void Disable(bool enabled[], std::initializer_list<int> items) {
  for (int item : items) enabled[item] = false;
}

// The next enabled item from `from` in direction step (wrapping), or -1 when none is.
int NextEnabled(const bool enabled[], int from, int step) {
  // Twelve steps bring the search back to `from` itself, so a lone enabled item stays selected.
  // Starting at -1 with step 1 looks at item 0 first.
  for (int n = 1; n <= kMenuItemCount; ++n) {
    // The remainder of a negative number is negative in C++, hence the added count: from item 0
    // upwards, -1 becomes 11.
    const int item = ((from + step * n) % kMenuItemCount + kMenuItemCount) % kMenuItemCount;
    if (enabled[item]) return item;
  }
  return -1;
}

void DrawMenu(const BrowserState& state, const bool enabled[], int selected) {
  int widest = 0;
  char texts[kMenuItemCount][64];
  for (int item = 0; item < kMenuItemCount; ++item) {
    BrowserMenuItemText(item, texts[item], sizeof texts[item]);
    const int length = static_cast<int>(std::strlen(texts[item]));
    if (length > widest) widest = length;
  }
  char help[128];
  int used = std::snprintf(help, sizeof help, swapKeys ? "\xFF" "1:%s \xFF" "0:%s" : "\xFF" "0:%s \xFF" "1:%s",
                           UiString(kUiOk), UiString(kUiCancel));
  if (selected == kMenuPaste) used += std::snprintf(help + used, sizeof help - used, " \xFF" "2:%s", UiString(kUiPasteRename));
  std::snprintf(help + used, sizeof help - used, " \xFF" "3:%s", UiString(kUiBack));
  // The browser is drawn first, with the menu's own help line, because the popup goes on top of
  // it.
  DrawBrowser(state, help);

  // The 32 extra pixels are 24 for the cursor column left of the text and 8 at the right; a
  // longest text of 11 characters gives a width of 120.
  const int width = widest * 8 + 32;
  const int x2 = screenWidth - 32, x1 = x2 - width;
  FillPopup(GuiColour(1), x1, kMenuTop, x2, kMenuBottom);
  DrawFrame(x1, kMenuTop, x2, kMenuBottom, GuiColour(2));
  for (int item = 0; item < kMenuItemCount; ++item) {
    const int y = kMenuTop + 8 + 16 * item;
    if (item == selected) DrawGlyph(kGlyphCursor, x1 + 8, y, GuiColour(4));
    PrintText(texts[item], x1 + 24, y, GuiColour(enabled[item] ? 4 : 2), true);
  }
}

}  // namespace

void BrowserMenuItemText(int item, char* out, int size) {
  if (item == kMenuMountVmc0 || item == kMenuMountVmc1)
    std::snprintf(out, static_cast<size_t>(size), "%s vmc%d:", UiString(kUiMount), item == kMenuMountVmc0 ? 0 : 1);
  else if (item >= 0 && item < kMenuItemCount)
    std::snprintf(out, static_cast<size_t>(size), "%s", UiString(kItemStrings[item]));
  else if (size > 0)
    out[0] = '\0';
}

void BrowserMenuEnabling(const BrowserState& state, bool enabled[kMenuItemCount]) {
  // All items start enabled and the rules below only switch items off, so their order does not
  // matter and a new rule cannot bring back what another one removed.
  for (int item = 0; item < kMenuItemCount; ++item) enabled[item] = true;
  const char* path = state.path;
  const bool readOnly = StartsWith(path, "cdfs") || (StartsWith(path, "host") && !CurrentSettings().NET_HOSTwrite) ||
                        (std::strcmp(path, "host:/") == 0 && listing.hostProgramList);
  const bool rootLike = RootLikeFolder(path);
  // Together with the next rule this disables all twelve items in a root-like folder, and the menu
  // then opens with no selection.
  if (rootLike) Disable(enabled, {kMenuCopy, kMenuMountVmc0, kMenuMountVmc1, kMenuGetSize});
  if (readOnly || rootLike)
    Disable(enabled, {kMenuCut, kMenuPaste, kMenuMcPaste, kMenuPsuPaste, kMenuDelete, kMenuRename, kMenuNewDir,
                      kMenuNewIcon});
  if (StartsWith(path, "mass")) Disable(enabled, {kMenuRename});
  const bool haveEntry = state.cursor >= 0 && state.cursor < state.count;
  // With marks set, the actions work on the marked entries, so a highlighted ".." does not matter.
  // Rename handles a single entry and is therefore off.
  if (state.markCount > 0) Disable(enabled, {kMenuRename});
  else if (haveEntry && std::strcmp(state.list[state.cursor].name, "..") == 0)
    Disable(enabled, {kMenuCopy, kMenuCut, kMenuDelete, kMenuRename, kMenuGetSize});
  if ((haveEntry && IsFolder(state.list[state.cursor])) || OnMemoryCard(path))
    Disable(enabled, {kMenuMountVmc0, kMenuMountVmc1});
  // The two card pastes need a card on exactly one side, source or target. From mc0: to mass: they
  // are offered; from mc0: to mc1: only the plain paste remains.
  if (clipboard.count <= 0) Disable(enabled, {kMenuPaste, kMenuMcPaste, kMenuPsuPaste});
  else if (OnMemoryCard(path) == OnMemoryCard(clipboard.sourcePath)) Disable(enabled, {kMenuMcPaste, kMenuPsuPaste});
}

int BrowserMenuScreen(BrowserState& state, bool* pasteRename) {
  *pasteRename = false;
  bool enabled[kMenuItemCount];
  BrowserMenuEnabling(state, enabled);
  // -1 when every item is disabled; the arrows and OK then do nothing, and only Cancel or Triangle
  // closes the menu.
  int selected = NextEnabled(enabled, -1, 1);
  int drawPasses = 2;
  for (;;) {
    if (drawPasses > 0) {
      DrawMenu(state, enabled, selected);
      --drawPasses;
    }
    PresentScreen();
    WaitPadReady(0, 0);
    if (ReadInput() == 0 || newPress == 0) continue;
    const uint32_t pressed = newPress;
    // Any new press, even one without a function here, asks for two more full draws; after those
    // the loop only presents.
    drawPasses = 2;
    if ((pressed & kButtonUp) != 0 && selected >= 0) {
      selected = NextEnabled(enabled, selected, -1);
    } else if ((pressed & kButtonDown) != 0 && selected >= 0) {
      selected = NextEnabled(enabled, selected, 1);
    } else if ((pressed & OkButton()) != 0) {
      if (selected >= 0) return selected;
    } else if ((pressed & kButtonSquare) != 0 && selected == kMenuPaste) {
      *pasteRename = true;
      return selected;
    } else if ((pressed & (CancelButton() | kButtonTriangle)) != 0) {
      return -1;
    }
  }
}

void RunBrowserMenu(BrowserState& state) {
  bool pasteRename = false;
  const int item = BrowserMenuScreen(state, &pasteRename);
  // Set even when the menu was cancelled, since the popup has been drawn over the browser.
  state.redraw = true;
  switch (item) {
    case kMenuCopy: MenuCopy(state); break;
    case kMenuCut: MenuCut(state); break;
    case kMenuPaste: MenuPaste(state, pasteRename); break;
    case kMenuMcPaste: MenuMcPaste(state); break;
    case kMenuPsuPaste: MenuPsuPaste(state); break;
    case kMenuDelete: MenuDelete(state); break;
    case kMenuRename: MenuRename(state); break;
    case kMenuNewDir: MenuNewDir(state); break;
    case kMenuNewIcon: MenuNewIcon(state); break;
    case kMenuMountVmc0: MountCardImageFromBrowser(state, 0); break;
    case kMenuMountVmc1: MountCardImageFromBrowser(state, 1); break;
    case kMenuGetSize: MenuGetSize(state); break;
    default: break;
  }
}
