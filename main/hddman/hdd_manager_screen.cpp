/*
 * Runs the hard-disk manager's screen as one loop that turns button presses into cursor moves,
 * game-information reads and partition operations. The operations act on the record under
 * hddScreen.cursor in the shared partitionTable, so the cursor is clamped after each move and
 * after each menu action. Each one asks for its input and a yes before it changes the disk.
 * Clearing partitionListBuilt tells the browser that its own list is out of date.
 */
#include "main/hddman/hdd_manager_screen.h"

#include <cstdio>
#include <cstring>

#include "main/browser/device_io/device_io.h"
#include "main/browser/dialogs/dialogs.h"
#include "main/browser/listing/partition_list.h"
#include "main/display/screen.h"
#include "main/display/screen_template.h"
#include "main/display/ui_strings.h"
#include "main/hddman/game_info_client.h"
#include "main/hddman/hdd_manager_draw.h"
#include "main/hddman/hdd_operations.h"
#include "main/hddman/partition_menu.h"
#include "main/hddman/size_picker.h"
#include "main/startup/input.h"
#include "main/startup/modules.h"

namespace {

constexpr int kNameLimit = 36;
constexpr int kTitleLimit = 32;

// Points into partitionTable itself, so changes reach the stored record; null when the table is
// empty. The cursor must already be clamped.
PartitionRecord* Highlighted() {
  return partitionTable.count > 0 ? &partitionTable.records[hddScreen.cursor] : nullptr;
}

void ShowTwice(int message) {
  ShowMessage(UiString(message));
  ShowMessage(UiString(message));
}

void Create() {
  ShowTwice(209);
  char name[64] = "";
  if (TextInput(name, kNameLimit) <= 0 || name[0] == '\0') return;
  ShowTwice(212);
  const int size = PickPartitionSize(128);
  if (size < 0) return;
  if (AskYesNo(UiString(207)) == 1) CreatePartition(name, size);
}

// A loaded game has its title changed and returns early, leaving partitionListBuilt alone; any
// other record has its partition name changed.
void Rename(PartitionRecord& record) {
  ShowTwice(209);
  char text[80];
  if (record.status == kStatusGameLoaded) {
    std::snprintf(text, sizeof text, "%s", record.game.title);
    if (TextInput(text, kTitleLimit) <= 0 || text[0] == '\0') return;
    if (AskYesNo(UiString(210)) == 1) RenameGame(record, text);
    return;
  }
  const bool plus = record.partitionClass == kClassCommon;
  // For the common class the first character is left out of the editable text, so "+DATA" is
  // offered as "DATA".
  std::snprintf(text, sizeof text, "%s", record.name + (plus ? 1 : 0));
  if (TextInput(text, kNameLimit) <= 0 || text[0] == '\0') return;
  if (AskYesNo(UiString(211)) == 1) RenamePartition(record, text);
  partitionListBuilt = false;
}

// ExpandPartition takes the amount to add, not the new total: going from 256 to 512 passes 256.
void Expand(PartitionRecord& record) {
  ShowTwice(212);
  const int current = static_cast<int>(record.pfsSize);
  const int size = PickPartitionSize(current);
  // The picker never goes below the current size; at it there is nothing to add.
  if (size <= current) return;
  if (AskYesNo(UiString(213)) == 1) ExpandPartition(record, size - current);
}

// A result that is none of the five items returns before the list flag or the cursor is touched.
void CarryOut(int item) {
  PartitionRecord* record = Highlighted();
  switch (item) {
    case kMenuCreate:
      Create();
      break;
    case kMenuRemove:
      if (record != nullptr && AskYesNo(UiString(208)) == 1) RemovePartition(*record);
      break;
    case kMenuRename:
      if (record != nullptr) Rename(*record);
      break;
    case kMenuExpand:
      if (record != nullptr) Expand(*record);
      break;
    case kMenuFormat:
      if (AskYesNo(UiString(214)) == 1) FormatHdd();
      break;
    default:
      return;
  }
  // The browser reads the partition list again.
  if (item != kMenuRename) partitionListBuilt = false;
  // The operation may have shortened the table, for example by removing the last record.
  ClampHddCursor();
}

void LoadGameInfo(PartitionRecord& record) {
  LoadGameInfoModule();
  const int rc = HdlGetGameInfo(record.name, &record.game);
  if (rc == 0) {
    record.status = kStatusGameLoaded;
    return;
  }
  // Drops anything a failed read left behind; the status stays not loaded, so Square can try
  // again.
  record.game = GameInfo{};
  char text[160];
  std::snprintf(text, sizeof text, "HdlGetGameInfo(\"%s\",bf)\n=> %d", record.name, rc);
  ShowBoxUntilButton(text);
}

// The literals are split after \xFF because a hex escape would swallow the digit that follows.
// snprintf returns the untruncated length, so used must be below size before the subtraction.
void HelpLine(char* out, int size) {
  int used = std::snprintf(out, static_cast<size_t>(size), "R1:%s  \xFF" "3:%s", UiString(237), UiString(77));
  const PartitionRecord* record = Highlighted();
  if (record != nullptr && record->status == kStatusGameNotLoaded && used < size)
    std::snprintf(out + used, static_cast<size_t>(size - used), " \xFF" "2:%s", UiString(238));
}

void Leave() {
  UnmountAllBrowserMounts();
  UnmountPartitionSlot(0);
  UnmountPartitionSlot(1);
}

}  // namespace

void HddManagerScreen() {
  LoadHddModules();
  hddScreen = HddScreenState{};
  ReadHddInfo();
  int redraw = 2;
  for (;;) {
    WaitPadReady(0, 0);
    if (ReadInput() != 0 && newPress != 0) {
      const int half = HddVisibleLines() / 2;
      if (newPress & kButtonUp) --hddScreen.cursor;
      if (newPress & kButtonDown) ++hddScreen.cursor;
      if (newPress & kButtonLeft) hddScreen.cursor -= half;
      if (newPress & kButtonRight) hddScreen.cursor += half;
      // Moves can leave the cursor negative or past the end, so this must come before Highlighted
      // indexes the table.
      ClampHddCursor();
      PartitionRecord* record = Highlighted();
      if ((newPress & kButtonSquare) && record != nullptr && record->status == kStatusGameNotLoaded)
        LoadGameInfo(*record);
      if (newPress & kButtonR1) CarryOut(PartitionMenu(Highlighted()));
      if (newPress & (kButtonTriangle | kButtonSelect)) {
        Leave();
        return;
      }
      // Each press has the next two frames drawn in full; after that the loop only presents.
      redraw = 2;
    }
    if (redraw > 0) {
      DrawHddManager();
      char help[160];
      HelpLine(help, sizeof help);
      DrawScreenTemplate(UiString(239), help);
      --redraw;
    }
    PresentScreen();
  }
}
