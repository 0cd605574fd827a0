/*
 * Paints the hard-disk manager from three shared states: the disk summary, the partition table and
 * hddScreen. The left half is laid out from top to bottom by passing y by reference, each helper
 * moving it past what it drew, so the order of the calls is the order on screen. The right half
 * lists the names from hddScreen.top on. Drawing reads the cursor as an index without checking it,
 * so ClampHddCursor must run after each change of the cursor or the table.
 */
#include "main/hddman/hdd_manager_draw.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "main/display/screen.h"
#include "main/display/text.h"
#include "main/display/ui_strings.h"
#include "main/hddman/partition_table.h"
#include "main/startup/input.h"

HddScreenState hddScreen;

namespace {

constexpr int kLine = 16;
constexpr int kRingThickness = 10;
constexpr double kPi = 3.14159265358979323846;

int MiddleX() { return screenWidth / 2; }
// NTSC gets a smaller, flattened ring of 45 by 40; the other modes use 55 both ways. Ring and
// DrawUsageRing both take their sizes from here, so the space reserved always fits the ring drawn.
int RadiusX() { return TvModeInForce() == kTvModeNtsc ? 45 : 55; }
int RadiusY() { return TvModeInForce() == kTvModeNtsc ? 40 : 55; }

// The false argument makes PrintText measure only, which is how headings and ring captions are
// centred.
int TextWidth(const char* text) { return PrintText(text, 0, 0, 0, false); }

// The width limit ends the text 8 pixels before the middle, so a long title cannot run into the
// partition list.
void Line(int& y, const char* text) {
  PrintText(text, menuX, y, GuiColour(4), true, MiddleX() - menuX - 8);
  y += kLine;
}

void SizeLine(int& y, int label, int64_t mb) {
  char text[128];
  std::snprintf(text, sizeof text, "%s: %d %s", UiString(label), static_cast<int>(mb), UiString(181));
  Line(y, text);
}

// Draws a ring below y and moves y past it.
void Ring(int& y, int percent) {
  // With a vertical radius of 40 and y at 200, the centre is at 248 and the next line starts at
  // 296, which leaves 8 pixels free above and below.
  const int centreY = y + 8 + RadiusY();
  DrawUsageRing((16 + MiddleX()) / 2, centreY, percent);
  y = centreY + RadiusY() + 8;
}

void DrawDetails(int y, const PartitionRecord& record) {
  char text[160];
  switch (record.status) {
    case kStatusAccessible:
      SizeLine(y, 234, record.pfsSize);
      SizeLine(y, 235, record.pfsUsed);
      SizeLine(y, 236, record.pfsFree);
      // Multiplying before dividing keeps the fraction: 192 MB free of 256 gives 75. A size of 0
      // shows 0 percent instead of dividing by zero.
      Ring(y, record.pfsSize > 0 ? static_cast<int>(record.pfsFree * 100 / record.pfsSize) : 0);
      break;
    // Until the module has been asked, only the raw size is known; a successful load changes the
    // status and brings up the title lines below.
    case kStatusGameNotLoaded:
      SizeLine(y, 227, record.rawSize);
      Line(y, UiString(228));
      break;
    case kStatusGameLoaded:
      Line(y, UiString(229));
      Line(y, record.game.title);
      std::snprintf(text, sizeof text, "%s: %s", UiString(230), record.game.startup);
      Line(y, text);
      SizeLine(y, 231, record.rawSize);
      Line(y, UiString(record.game.dvd == 1 ? 232 : 233));
      break;
    case kStatusSystem:
      SizeLine(y, 224, record.rawSize);
      Line(y, UiString(225));
      break;
    default:
      SizeLine(y, 224, record.rawSize);
      Line(y, UiString(226));
      break;
  }
}

void DrawLeftHalf() {
  int y = listTopY;
  const char* heading = UiString(215);
  PrintText(heading, (16 + MiddleX()) / 2 - TextWidth(heading) / 2, y, GuiColour(4), true);
  y += kLine;
  char text[160];
  std::snprintf(text, sizeof text, "%s:  %s / %s:  %s", UiString(216), UiString(hddSummary.connected ? 218 : 219),
                UiString(217), UiString(hddSummary.formatted ? 218 : 219));
  Line(y, text);
  // Without a formatted disk there are no sizes or partitions to show, so only the state line
  // appears.
  if (!hddSummary.formatted) return;
  SizeLine(y, 220, hddSummary.totalMb);
  SizeLine(y, 221, hddSummary.usedMb);
  SizeLine(y, 222, hddSummary.freeMb);
  Ring(y, hddSummary.freePercent);
  if (partitionTable.count > 0) DrawDetails(y, partitionTable.records[hddScreen.cursor]);
}

void DrawRightHalf() {
  const int x = MiddleX() + 12;
  const int lines = HddVisibleLines();
  for (int row = 0; row < lines && hddScreen.top + row < partitionTable.count; ++row) {
    const int index = hddScreen.top + row;
    const int colour = index == hddScreen.cursor ? 3 : 4;
    PrintText(partitionTable.records[index].name, x, listTopY + kLine * row, GuiColour(colour), true,
              screenWidth - 32 - x);
  }
  // The bar is drawn only when the list does not fit. With a height of 320, 20 lines and 40
  // records, the thumb is 160 long; top 10 puts it 80 down, and top 20 brings its end exactly to
  // the bottom.
  if (partitionTable.count > lines) {
    const int height = listBottomY - listTopY;
    const int barTop = listTopY + height * hddScreen.top / partitionTable.count;
    const int barLength = height * lines / partitionTable.count;
    FillRect(GuiColour(2), screenWidth - 28, listTopY, screenWidth - 20, listBottomY);
    FillRect(GuiColour(4), screenWidth - 28, barTop, screenWidth - 20, barTop + barLength);
  }
}

}  // namespace

int HddVisibleLines() { return (listBottomY - listTopY) / kLine; }

// The cursor is settled first, then top follows it by the smallest move. With 20 lines, cursor 25
// and top 0, top becomes 6 and the highlight is on the last row. An empty table gives cursor -1 at
// first, which the next test turns into 0.
void ClampHddCursor() {
  if (hddScreen.cursor >= partitionTable.count) hddScreen.cursor = partitionTable.count - 1;
  if (hddScreen.cursor < 0) hddScreen.cursor = 0;
  const int lines = HddVisibleLines();
  if (hddScreen.top > hddScreen.cursor) hddScreen.top = hddScreen.cursor;
  if (hddScreen.cursor >= hddScreen.top + lines) hddScreen.top = hddScreen.cursor - lines + 1;
  if (hddScreen.top < 0) hddScreen.top = 0;
}

void DrawHddManager() {
  ClearScreen(GuiColour(1));
  FillRect(GuiColour(2), MiddleX() - 1, frameTopY, MiddleX() + 1, frameBottomY);
  DrawLeftHalf();
  DrawRightHalf();
}

void OkCancelBackHelp(char* out, int size) {
  const char ok = swapKeys ? '1' : '0';
  const char cancel = swapKeys ? '0' : '1';
  // The literal is split before the 3 because a hex escape takes every hex digit that follows it.
  std::snprintf(out, static_cast<size_t>(size), "\xFF%c:%s \xFF%c:%s \xFF" "3:%s", ok, UiString(55), cancel,
                UiString(57), UiString(62));
}

void DrawUsageRing(int centreX, int centreY, int percent) {
  const int rx = RadiusX(), ry = RadiusY();
  for (int i = 0; i < 360; ++i) {
    // Integer division decides the edge: 50 percent colours strokes 0 to 179, 1 percent colours
    // strokes 0 to 3, and 0 percent colours none.
    const uint64_t colour = GuiColour(i * 100 / 360 < percent ? 5 : 6);
    const double angle = i * kPi / 180.0;
    // Screen y grows downwards, so the minus sign puts stroke 0 at the top and sine then leads
    // clockwise.
    const double dx = std::sin(angle), dy = -std::cos(angle);
    for (int step = 0; step < kRingThickness; ++step) {
      // Each step moves one pixel inwards along the longer radius. At 55 the last step has scale
      // 46/55, so the points run from 55 in to 46.
      const double scale = 1.0 - static_cast<double>(step) / (rx > ry ? rx : ry);
      const int x = centreX + static_cast<int>(std::lround(dx * rx * scale));
      const int y = centreY + static_cast<int>(std::lround(dy * ry * scale));
      FillRect(colour, x, y, x + 1, y + 1);
    }
  }
  char text[64];
  std::snprintf(text, sizeof text, "%d%% %s", percent, UiString(223));
  PrintText(text, centreX - TextWidth(text) / 2, centreY - 8, GuiColour(4), true);
}
