/*
 * Shows two full-screen pages of text, one built from start-up values and one fixed, and holds
 * each until input arrives. Both callers fill an array of fixed-size rows and hand it to one
 * shared loop, which polls, draws and presents. Input comes through ReadInput, so a keyboard key
 * that maps to a button closes a page as well.
 */
#include "main/startup/info_screens.h"

#include <cstdio>

#include "main/config/settings.h"
#include "main/data/version.h"
#include "main/display/screen.h"
#include "main/display/skin.h"
#include "main/display/text.h"
#include "main/startup/input.h"
#include "main/startup/startup.h"

namespace {

// The Debug Info page needs at most 15 rows: five down to argc, eight arguments and two paths.
constexpr int kMaxLines = 16;

constexpr const char* kAboutLines[] = {
    "About Kestrel v" KESTREL_VERSION " (" KESTREL_VERSION_DATE ")",
    "",
    "A boot menu and file manager for the console:",
    "launch keys, a file browser for every device,",
    "memory-card saves and images, a hard-disk manager,",
    "a text editor, a picture viewer and an FTP server.",
    "",
    "Written by the kestrel developers.",
    "Built-in letters drawn for kestrel; other glyphs",
    "from a console font under the SIL OFL 1.1.",
    "Pictures decoded with libjpeg; network by lwIP.",
};

// Draws the lines on the first two passes (both display buffers), then keeps presenting
// until a button is newly pressed. The GUI skin comes back when the screen closes.
void RunTextScreen(const char (*lines)[kInfoLineSize], int count) {
  for (int pass = 0;; ++pass) {
    WaitPadReady(0, 0);
    // A button already held at the previous read is not new, but keeping it down closes the screen
    // once its repeat falls due, since newPress carries repeats too.
    if (ReadInput() != 0 && newPress != 0) break;
    if (pass < 2) {
      ClearScreen(GuiColour(1));
      for (int row = 0; row < count; ++row)
        PrintText(lines[row], menuX + 4, listTopY + 16 * row, GuiColour(4), true);
    }
    PresentScreen();
  }
  if (CurrentSettings().GUI_SKIN_FILE[0] != '\0') SelectGuiSkin();
}

}  // namespace

int DebugInfoLines(char lines[][kInfoLineSize], int maxLines) {
  int n = 0;
  const auto line = [&](const char* format, auto... values) {
    // Rows beyond maxLines are dropped and longer texts are cut to the row size.
    if (n < maxLines) std::snprintf(lines[n++], kInfoLineSize, format, values...);
  };
  line("%s", "Debug Info Screen:");
  line("%s", "");
  line("rom0:ROMVER == \"%s\"", romVersion);
  line("%s", "");
  line("argc == %d", keptArgc);
  const int kept = keptArgc < 8 ? keptArgc : 8;
  for (int i = 0; i < kept; ++i) line("argv[%d] == \"%s\"", i, keptArgv[i] ? keptArgv[i] : "");
  line("boot_path == \"%s\"", boot_path);
  line("KestrelDir == \"%s\"", KestrelDir);
  return n;
}

void DebugInfoScreen() {
  char lines[kMaxLines][kInfoLineSize];
  const int count = DebugInfoLines(lines, kMaxLines);
  RunTextScreen(lines, count);
}

void AboutScreen() {
  constexpr int count = sizeof kAboutLines / sizeof kAboutLines[0];
  char lines[count][kInfoLineSize];
  for (int i = 0; i < count; ++i) std::snprintf(lines[i], kInfoLineSize, "%s", kAboutLines[i]);
  RunTextScreen(lines, count);
}
