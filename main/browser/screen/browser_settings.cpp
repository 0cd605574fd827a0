/*
 * Runs the settings popup as a loop of its own and writes each choice straight into the shared
 * listing state, so there is nothing to confirm or cancel. BuildLines prepares the text once,
 * DrawSettings paints it with a cursor beside the current show and sort modes, and
 * RunBrowserSettings turns button presses into new modes until Triangle closes the popup. Choosing
 * the title view also loads the title font, which is kept after the popup closes.
 */
#include "main/browser/screen/browser_settings.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "main/browser/screen/browser_strings.h"
#include "main/browser/device_io/device_io.h"
#include "main/browser/listing/file_list.h"
#include "main/config/settings.h"
#include "main/display/screen.h"
#include "main/display/screen_template.h"
#include "main/display/text.h"
#include "main/display/title_text.h"
#include "main/display/ui_strings.h"
#include "main/launch/kst_path.h"
#include "main/startup/input.h"

namespace {

constexpr int kLineCount = 14;
// Fourteen lines of 16 pixels make 224, plus 8 above and 8 below.
constexpr int kBoxHeight = 240;

bool titleFontFailed = false;

void BuildLines(char lines[kLineCount][96]) {
  for (int i = 0; i < kLineCount; ++i) lines[i][0] = '\0';
  std::snprintf(lines[0], 96, "   %s:", UiString(kUiShowContent));
  // The literal is split after \xFF because a hex escape takes every hex digit that follows and
  // would swallow the 0.
  std::snprintf(lines[2], 96, "\xFF" "0 %s", UiString(kUiFilename));
  std::snprintf(lines[3], 96, "\xFF" "1 %s%s", UiString(kUiFilename), UiString(kUiDetails));
  std::snprintf(lines[4], 96, "\xFF" "2 %s%s", UiString(kUiGameTitle), UiString(kUiDetails));
  std::snprintf(lines[6], 96, "   %s:", UiString(kUiSortContent));
  std::snprintf(lines[8], 96, "\xFF" ": %s", UiString(kUiNoSort));
  std::snprintf(lines[9], 96, "\xFF" "; %s", UiString(kUiFilename));
  std::snprintf(lines[10], 96, "\xFF" "< %s", UiString(kUiGameTitle));
  std::snprintf(lines[11], 96, "\xFF" "= %s", UiString(kUiTimestamp));
  std::snprintf(lines[13], 96, "\xFF" "3 %s", UiString(kUiBackToBrowser));
  // Each heading is underlined one character further than it reaches.
  for (int heading : {0, 6}) {
    const int length = static_cast<int>(std::strlen(lines[heading])) + 1;
    // A heading of 16 characters gets 17 dashes; 95 is the most that fits with the terminator.
    const int dashes = length < 95 ? length : 95;
    std::memset(lines[heading + 1], '-', static_cast<size_t>(dashes));
    lines[heading + 1][dashes] = '\0';
  }
}

void DrawSettings(char lines[kLineCount][96]) {
  int widest = 0;
  for (int i = 0; i < kLineCount; ++i) {
    const int length = static_cast<int>(std::strlen(lines[i]));
    if (length > widest) widest = length;
  }
  const int width = widest * 8 + 56;
  const int x1 = (screenWidth - width) / 2, y1 = (screenHeight - kBoxHeight) / 2;
  FillPopup(GuiColour(1), x1, y1, x1 + width, y1 + kBoxHeight);
  DrawFrame(x1, y1, x1 + width, y1 + kBoxHeight, GuiColour(2));
  const int textX = x1 + 32, textY = y1 + 8;
  for (int i = 0; i < kLineCount; ++i)
    if (lines[i][0] != '\0') PrintText(lines[i], textX, textY + 16 * i, GuiColour(4), true);
  DrawGlyph(kGlyphCursor, textX - 16, textY + 16 * (listing.showMode + 2), GuiColour(4));
  DrawGlyph(kGlyphCursor, textX - 16, textY + 16 * (listing.sortMode + 8), GuiColour(4));
}

}  // namespace

void ForgetTitleFontFailure() { titleFontFailed = false; }

void LoadTitleFontOnce() {
  // Only a failed open sets titleFontFailed; after a wrong size or a short read the next call
  // tries again.
  if (titleFont != nullptr || titleFontFailed) return;
  char path[kPathSize];
  ResolveKstPath(path, "KST:/DIRAD100.AVU");
  // File names on an ISO 9660 disc carry the version suffix ";1".
  if (std::strncmp(path, "cdrom", 5) == 0 && std::strlen(path) + 2 < sizeof path) std::strcat(path, ";1");
  const DevHandle handle = DevOpen(path, FIO_O_RDONLY);
  if (handle < 0) {
    titleFontFailed = true;
    return;
  }
  const int size = DevSeek(handle, 0, FIO_SEEK_END);
  DevSeek(handle, 0, FIO_SEEK_SET);
  if (size == kTitleFontSize) {
    auto* font = static_cast<uint8_t*>(std::malloc(kTitleFontSize));
    if (font != nullptr && DevRead(handle, font, kTitleFontSize) == kTitleFontSize) SetTitleFont(font);
    else std::free(font);
  }
  DevClose(handle);
}

bool RunBrowserSettings() {
  // Kept to compare on leaving: a mode that was changed and then set back counts as unchanged.
  const int showOnEntry = listing.showMode, sortOnEntry = listing.sortMode;
  char lines[kLineCount][96];
  BuildLines(lines);
  int drawPasses = 2;
  for (;;) {
    if (drawPasses > 0) {
      DrawSettings(lines);
      --drawPasses;
    }
    PresentScreen();
    WaitPadReady(0, 0);
    if (ReadInput() == 0 || newPress == 0) continue;
    const uint32_t pressed = newPress;
    // Two passes, so that this frame and the next both show the new choice.
    drawPasses = 2;
    // One press changes one thing: with several buttons down at once, the first match in this
    // chain wins.
    if ((pressed & kButtonCircle) != 0) listing.showMode = kShowFilename;
    else if ((pressed & kButtonCross) != 0) listing.showMode = kShowDetails;
    else if ((pressed & kButtonSquare) != 0) {
      listing.showMode = kShowTitles;
      LoadTitleFontOnce();
    } else if ((pressed & kButtonRight) != 0) listing.sortMode = kSortNone;
    else if ((pressed & kButtonDown) != 0) listing.sortMode = kSortFilename;
    else if ((pressed & kButtonLeft) != 0) listing.sortMode = kSortTitle;
    else if ((pressed & kButtonUp) != 0) listing.sortMode = kSortTimestamp;
    else if ((pressed & kButtonTriangle) != 0)
      return listing.showMode != showOnEntry || listing.sortMode != sortOnEntry;
  }
}
