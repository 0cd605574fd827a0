/*
 * Paints a whole browser frame from BrowserState, the shared listing and the clipboard:
 * background, visible rows, scroll bar, indicators, then the message and help lines through the
 * screen template. UpdateRowGeometry must run before DrawBrowser, because it sets the line height
 * and row count that the drawing reads. The functions that take an out buffer draw nothing; they
 * format text for the drawing code.
 */
#include "main/browser/screen/browser_draw.h"

#include <cstdio>
#include <cstring>

#include "main/browser/screen/browser_strings.h"
#include "main/browser/listing/file_list.h"
#include "main/display/screen.h"
#include "main/display/screen_template.h"
#include "main/display/text.h"
#include "main/display/title_text.h"
#include "main/display/ui_strings.h"
#include "main/startup/input.h"

namespace {

// The name column starts at x 31. The two 8-pixel icon halves stand at x 17 and 25: their
// ink (x 18 to 30) then ends left of the name's first column and right of the screen
// frame (x 16 and 17). A name ends before the details column (or, without details,
// before the scroll bar), so that nothing drawn on a line overlaps.
constexpr int kNameX = menuX + 4;
constexpr int kIconX = kNameX - 14;
constexpr int kDetailsX = menuX + 356;
constexpr int kScrollBarFromRight = 36;
constexpr int kNameLimitWithDetails = (kDetailsX - kNameX) / 8;  // 44 characters

int ScrollBarX() { return screenWidth - kScrollBarFromRight; }
int NameLimitAlone() { return (ScrollBarX() - kNameX) / 8; }  // 71 characters
constexpr int kFolderGlyph = 284;
constexpr int kFileGlyph = 288;

bool IsDotDot(const FileEntry& entry) { return std::strcmp(entry.name, "..") == 0; }

void DrawIcons(const FileEntry& entry, bool marked, int y) {
  // Without icons a mark is a star in the 8-pixel cell directly left of the name, and unmarked
  // entries get nothing.
  if (CurrentSettings().FB_NoIcons) {
    if (marked) PrintText("*", kNameX - 8, y, GuiColour(4), true);
    return;
  }
  int glyph = IsFolder(entry) ? kFolderGlyph : kFileGlyph;
  const int colour = IsFolder(entry) ? 5 : HasExtension(entry.name, "ELF") ? 6 : 7;
  // An icon is two glyphs side by side, and its marked pair follows the plain one: folders use 284
  // and 285, or 286 and 287 when marked; files use 288 and 289, or 290 and 291.
  if (marked) glyph += 2;
  DrawGlyph(glyph, kIconX, y, GuiColour(colour));
  DrawGlyph(glyph + 1, kIconX + 8, y, GuiColour(colour));
}

void DrawLine(const BrowserState& state, int index, int y) {
  const FileEntry& entry = state.list[index];
  const uint64_t colour = GuiColour(index == state.cursor ? 3 : 4);
  DrawIcons(entry, state.marks[index] != 0, y);
  // An entry without a title falls back to its name, even in title mode.
  if (listing.showMode == kShowTitles && entry.title[0] != '\0' && !IsDotDot(entry)) {
    PrintTitleText(entry.title, kNameX, y, colour, true);
  } else {
    char name[96];
    EntryNameText(entry, listing.showMode, name, sizeof name);
    PrintText(name, kNameX, y, colour, true);
  }
  if (listing.showMode == kShowFilename) return;
  char size[16], time[32], details[48];
  EntrySizeText(entry, listing.sizesValid && !IsDotDot(entry), size, sizeof size);
  EntryTimeText(entry, listing.timesValid && !IsDotDot(entry), time, sizeof time);
  // Size takes 7 characters and time 20, so the details are 27 * 8 = 216 pixels wide and end at x
  // 599, before the scroll bar at 604 on a 640-pixel screen.
  std::snprintf(details, sizeof details, "%s%s", size, time);
  PrintText(details, kDetailsX, y, colour, true);
}

void DrawScrollBar(const BrowserState& state) {
  // Returning here also keeps an empty list from dividing by zero below.
  if (state.count <= state.rows) return;
  const int x1 = ScrollBarX(), x2 = screenWidth - 24;
  const int height = listBottomY - listTopY;
  DrawFrame(x1, listTopY, x2, listBottomY, GuiColour(2));
  // Multiplying before dividing keeps the integer fraction: with 44 entries, 22 rows and top 11,
  // the bar runs from a quarter to three quarters of the height.
  const int barTop = listTopY + state.top * height / state.count;
  const int barBottom = listTopY + (state.top + state.rows) * height / state.count;
  FillRect(GuiColour(4), x1 + 2, barTop, x2 - 2, barBottom);
}

void DrawClipboardIndicator() {
  if (clipboard.count <= 0) return;
  const int x1 = screenWidth - 40, y1 = messageY;
  FillRect(0x00000000, x1, y1, x1 + 16, y1 + 16);
  FillRect(clipboard.cut ? 0x000000C0 : 0x0000C000, x1 + 4, y1 + 4, x1 + 12, y1 + 12);
}

void DrawFreeSpace(const BrowserState& state) {
  if (!state.freeSpaceShown) return;
  char text[48];
  FreeSpaceText(state.freeSpace, text, sizeof text);
  // Right-aligned at 8 pixels a byte: the text ends at screenWidth - 48, leaving 8 pixels before
  // the clipboard square.
  const int x = screenWidth - 48 - 8 * static_cast<int>(std::strlen(text));
  PrintText(text, x, messageY, GuiColour(3), true);
}

}  // namespace

void EntryNameText(const FileEntry& entry, int showMode, char* out, size_t size) {
  if (IsDotDot(entry)) {
    std::snprintf(out, size, "..");
    return;
  }
  int limit = showMode == kShowFilename ? NameLimitAlone() : kNameLimitWithDetails;
  // A folder gives up one character for its slash. With details shown, a 50-character folder name
  // becomes 42 characters, "~" and "/", which is 44 in all.
  if (IsFolder(entry)) --limit;
  const int length = static_cast<int>(strnlen(entry.name, sizeof entry.name));
  if (length > limit) std::snprintf(out, size, "%.*s~", limit - 1, entry.name);
  else std::snprintf(out, size, "%s", entry.name);
  if (IsFolder(entry)) std::strncat(out, "/", size - std::strlen(out) - 1);
}

void EntrySizeText(const FileEntry& entry, bool valid, char* out, size_t size) {
  if (!valid) {
    std::snprintf(out, size, "----- B");
    return;
  }
  uint32_t value = entry.stats.FileSizeByte;
  int steps = 0;
  // Dividing by 1024 until five digits suffice keeps the column width fixed, rounding down: 55016
  // stays "55016 B", while 8388608 becomes " 8192KB".
  while (value > 99999) {
    value >>= 10;
    ++steps;
  }
  std::snprintf(out, size, "%5u%cB", value, " KMGT"[steps]);
}

void EntryTimeText(const FileEntry& entry, bool valid, char* out, size_t size) {
  if (!valid) {
    std::snprintf(out, size, " ----.--.-- --:--:--");
    return;
  }
  const DateTime8& t = entry.stats._Modify;
  // Years from 2256 up are shown 256 lower, so 2280 reads 2024.
  const int year = t.Year >= 2256 ? t.Year - 256 : t.Year;
  std::snprintf(out, size, " %04d.%02d.%02d %02d:%02d:%02d", year, t.Month, t.Day, t.Hour, t.Min, t.Sec);
}

void FreeSpaceText(int64_t bytes, char* out, size_t size) {
  // Whole bytes are shown below 1024 and one decimal above: 1536 gives 1.5KB, and 1048576 is the
  // first value shown in MB.
  if (bytes > 1048575) std::snprintf(out, size, "[%.1fMB %s]", static_cast<double>(bytes) / 1048576, UiString(kUiFree));
  else if (bytes < 1024) std::snprintf(out, size, "[%dB %s]", static_cast<int>(bytes), UiString(kUiFree));
  else std::snprintf(out, size, "[%.1fKB %s]", static_cast<double>(bytes) / 1024, UiString(kUiFree));
}

void BrowserHelpLine(const BrowserState& state, char* out, size_t size) {
  const bool swapped = swapKeys != 0;
  if (state.mode == 0) {
    // The literals are split after \xFF because a hex escape would otherwise take the following
    // digit as part of itself. Swapped keys exchange symbols 0 and 1, while the order of the
    // labels stays the same.
    std::snprintf(out, size,
                  swapped ? "\xFF" "1:%s \xFF" "3:%s \xFF" "0:%s \xFF" "2:%s L1:%s R1:%s R2:%s Sel:%s"
                          : "\xFF" "0:%s \xFF" "3:%s \xFF" "1:%s \xFF" "2:%s L1:%s R1:%s R2:%s Sel:%s",
                  UiString(kUiOk), UiString(kUiUp), UiString(kUiMark), UiString(kUiRevMark), UiString(kUiMode),
                  UiString(kUiMenu), UiString(kUiPathPad), UiString(kUiExit));
    return;
  }
  char filterPart[16];
  const char* label = ModeLabel(state.mode);
  // Shows the current filter, then the one to switch to: "CNF->*" while filtered, "*->CNF" while
  // all files are listed.
  if (std::strcmp(state.filter, "*") == 0) std::snprintf(filterPart, sizeof filterPart, "*->%s", label);
  else std::snprintf(filterPart, sizeof filterPart, "%s->*", label);
  int used = std::snprintf(out, size, swapped ? "\xFF" "1:%s \xFF" "0:%s \xFF" "3:%s \xFF" "2:%s R2:%s"
                                              : "\xFF" "0:%s \xFF" "1:%s \xFF" "3:%s \xFF" "2:%s R2:%s",
                           UiString(kUiOk), UiString(kUiCancel), UiString(kUiUp), filterPart, UiString(kUiPathPad));
  // These two modes can return a folder through Start. snprintf reports the untruncated length, so
  // used is checked against size before size - used, which would otherwise wrap around.
  if ((state.mode == 9 || state.mode == 14) && used >= 0 && static_cast<size_t>(used) < size)
    std::snprintf(out + used, size - used, " Start:%s", UiString(kUiChoose));
}

void UpdateRowGeometry(BrowserState& state) {
  // Taller lines need both title mode and a loaded title font. A change of height changes rows, so
  // the scroll position has to be clamped again afterwards, as BrowseForPath does.
  state.lineHeight = listing.showMode == kShowTitles && titleFont != nullptr ? 18 : 16;
  state.rows = (listBottomY - listTopY) / state.lineHeight;
}

void DrawBrowser(const BrowserState& state, const char* helpOverride) {
  ClearScreen(GuiColour(1));
  // On 18-pixel lines everything in the row moves up 2 pixels, so the first row is drawn at
  // listTopY - 2.
  const int raise = state.lineHeight == 18 ? 2 : 0;
  for (int row = 0; row < state.rows && state.top + row < state.count; ++row)
    DrawLine(state, state.top + row, listTopY + row * state.lineHeight - raise);
  DrawScrollBar(state);
  DrawClipboardIndicator();
  DrawFreeSpace(state);
  char message[kPathSize + 32];
  // A pending result message takes the place of the path line.
  if (state.showingResult) std::snprintf(message, sizeof message, "%s", state.message);
  else std::snprintf(message, sizeof message, "%s: %s", UiString(kUiPath), state.path);
  char help[256];
  // With an override, help stays unfilled and is not read below.
  if (helpOverride == nullptr) BrowserHelpLine(state, help, sizeof help);
  DrawScreenTemplate(message, helpOverride != nullptr ? helpOverride : help);
}
