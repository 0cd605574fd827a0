/*
 * Runs one loop that reads the pad, lets a press change the browser state, brings the cursor back
 * into range, then draws and presents a frame. The list, cursor, page and thumbnail bookkeeping
 * sit in one ViewerBrowser, while the timer, transition and picture state sit in a ViewerContext
 * handed on to the picture view. Opening a file or starting the show goes through ShowEntries,
 * which lets WalkPictures choose the order and blocks until the walk ends. Listing another folder
 * or showing pictures invalidates the thumbnails, which are loaded again as rows are drawn.
 */
#include "main/viewer/picture_viewer.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "main/browser/device_io/device_io.h"
#include "main/browser/dialogs/path_pad.h"
#include "main/config/settings.h"
#include "main/display/screen.h"
#include "main/display/screen_template.h"
#include "main/display/scroll_bar.h"
#include "main/display/skin.h"
#include "main/display/text.h"
#include "main/display/ui_strings.h"
#include "main/platform/libcdvd.h"
#include "main/startup/input.h"
#include "main/viewer/picture_load.h"
#include "main/viewer/picture_view.h"
#include "main/viewer/slide_show.h"
#include "main/viewer/viewer_folder.h"

namespace {

constexpr int kTextMode = 1;
constexpr int kThumbnailMode = 2;
constexpr int kThumbNotTried = -1;
constexpr int kThumbLoaded = 1;
// Folders get this state too, so they draw the icon and are not tried again.
constexpr int kThumbFailed = 0;
constexpr int kMaxBrowserSlideSeconds = 300;

// thumbState and thumbSlot run parallel to entries and share its index; a slot number counts only
// while the state is kThumbLoaded.
struct ViewerBrowser {
  ViewerLister lister = nullptr;
  std::string folder;
  std::vector<FileEntry> entries = std::vector<FileEntry>(kFileListSize);
  int count = 0;
  int cursor = 0;
  // Index of the entry in the top row; KeepCursorInside moves it so that the cursor stays on the
  // page.
  int first = 0;
  int mode = kTextMode;
  std::vector<int> thumbState = std::vector<int>(kFileListSize, kThumbNotTried);
  std::vector<int> thumbSlot = std::vector<int>(kFileListSize, -1);
  int nextSlot = 0;
  int passes = 0;  // for the moving name on the cursor row
};

int RowsPerPage(const ViewerBrowser& b) {
  if (b.mode == kTextMode) return (listBottomY - listTopY) / 16;
  return TvModeInForce() == kTvModePal ? 5 : 4;
}

// Only the bookkeeping is reset: slots are handed out from 0 again, and later loads reuse them.
void ForgetThumbnails(ViewerBrowser& b) {
  std::fill(b.thumbState.begin(), b.thumbState.end(), kThumbNotTried);
  std::fill(b.thumbSlot.begin(), b.thumbSlot.end(), -1);
  b.nextSlot = 0;
}

// Lists the folder again; the cursor goes onto the entry named select, else to 0.
void ListFolder(ViewerBrowser& b, const std::string& select) {
  // Held within 0 to kFileListSize, so a negative result reads as an empty list and later indexes
  // stay inside the vectors.
  b.count = std::clamp(b.lister(b.folder.c_str(), b.entries.data()), 0, kFileListSize);
  b.cursor = 0;
  b.first = 0;
  for (int i = 0; i < b.count && !select.empty(); ++i)
    if (select == b.entries[static_cast<size_t>(i)].name) b.cursor = i;
  ForgetThumbnails(b);
}

// The cursor is clamped before the page follows it, so key handlers may leave it out of range.
// With 4 rows, first 0 and cursor 5, first becomes 2 and entries 2 to 5 show. An empty list gives
// 0 for both.
void KeepCursorInside(ViewerBrowser& b) {
  const int rows = RowsPerPage(b);
  b.cursor = std::clamp(b.cursor, 0, std::max(0, b.count - 1));
  if (b.cursor < b.first) b.first = b.cursor;
  if (b.cursor >= b.first + rows) b.first = b.cursor - rows + 1;
  b.first = std::clamp(b.first, 0, std::max(0, b.count - 1));
}

bool EntryIsFolder(const ViewerBrowser& b, int i) { return IsFolder(b.entries[static_cast<size_t>(i)]); }
std::string EntryName(const ViewerBrowser& b, int i) { return b.entries[static_cast<size_t>(i)].name; }

// Tries an entry once and remembers the result, so a broken picture is not read again on every
// frame until the thumbnails are forgotten.
void EnsureThumbnail(ViewerBrowser& b, int i) {
  if (b.thumbState[static_cast<size_t>(i)] != kThumbNotTried) return;
  if (EntryIsFolder(b, i)) {
    b.thumbState[static_cast<size_t>(i)] = kThumbFailed;
    return;
  }
  if (b.nextSlot >= kThumbnailSlots) ForgetThumbnails(b);  // the area is full: start over
  // Read after the possible reset above, which sets nextSlot back to 0.
  const int slot = b.nextSlot;
  const bool loaded = LoadThumbnail((b.folder + EntryName(b, i)).c_str(), slot);
  b.thumbState[static_cast<size_t>(i)] = loaded ? kThumbLoaded : kThumbFailed;
  // A failed load does not advance nextSlot, so the next picture gets the same slot.
  if (loaded) {
    b.thumbSlot[static_cast<size_t>(i)] = slot;
    ++b.nextSlot;
  }
}

void DrawTexture(const GSTEXTURE* texture, int x1, int y1, int x2, int y2) {
  if (texture == nullptr) return;
  // Stretches the whole texture over the rectangle; 0x80 in each colour channel leaves its colours
  // unchanged.
  gsKit_prim_sprite_texture(gsGlobal, texture, static_cast<float>(x1), static_cast<float>(y1), 0, 0,
                            static_cast<float>(x2), static_cast<float>(y2), static_cast<float>(texture->Width),
                            static_cast<float>(texture->Height), 0, GS_SETREG_RGBAQ(0x80, 0x80, 0x80, 0x80, 0));
}

void DrawThumbnailRow(ViewerBrowser& b, int i, int row) {
  const bool pal = TvModeInForce() == kTvModePal;
  // On PAL, row 1 starts at listTopY + 11 + 82 = listTopY + 93; otherwise at listTopY + 15 + 86 =
  // listTopY + 101.
  const int y = listTopY + (pal ? 11 : 15) + (pal ? 82 : 86) * row;
  const int x = menuX + 13;
  const uint64_t colour = GuiColour(i == b.cursor ? 3 : 4);
  DrawFrame(x, y, x + 72, y + 55, colour);
  EnsureThumbnail(b, i);
  if (b.thumbState[static_cast<size_t>(i)] == kThumbLoaded) {
    const GSTEXTURE thumb = ThumbnailTexture(b.thumbSlot[static_cast<size_t>(i)]);
    DrawTexture(&thumb, x + 2, y + 2, x + 70, y + 53);
  } else {
    DrawTexture(ViewerIconTexture(0), x + 20, y + 10, x + 52, y + 45);
  }
  const std::string caption = ThumbnailCaption(EntryName(b, i), i == b.cursor, b.passes);
  // x + 36 is the middle of the 72-wide frame, and each character moves the start 4 to the left: 5
  // characters start at x + 16.
  PrintText(caption.c_str(), x + 36 - 4 * static_cast<int>(caption.size()), y + 58, colour, true);
}

void DrawBrowser(ViewerBrowser& b, const ViewerSettings& s) {
  ClearScreen(GuiColour(1));
  const int rows = RowsPerPage(b);
  for (int row = 0; row < rows && b.first + row < b.count; ++row) {
    const int i = b.first + row;
    if (b.mode == kTextMode) {
      const std::string name = TextListName(EntryName(b, i), EntryIsFolder(b, i));
      PrintText(name.c_str(), menuX + 4, listTopY + 16 * row, GuiColour(i == b.cursor ? 3 : 4), true);
    } else {
      DrawThumbnailRow(b, i, row);
    }
  }
  DrawScrollBar(b.first, rows, b.count);
  char message[kPathSize + 64], hint[256];
  std::snprintf(message, sizeof message, "%s %s: %s", UiString(289), UiString(171), b.folder.c_str());
  // The literals are split after \xFF because a hex escape would otherwise take the following
  // digit as part of itself.
  std::snprintf(hint, sizeof hint,
                "%s:%s \xFF" "3:%s \xFF" "2:%s Sel:%s Start:%s L1/R1:%dsec L2:%s R2:%s",
                swapKeys ? "\xFF" "1" : "\xFF" "0", UiString(78), UiString(69), UiString(b.mode == kTextMode ? 79 : 80),
                UiString(77), UiString(81), s.slideSeconds, TransitionName(s.transition), UiString(76));
  DrawScreenTemplate(message, hint);
}

// Shows entries from `start` one by one (the single view, or the slide show), then puts
// the list back: the picture used the thumbnails' video memory.
void ShowEntries(ViewerBrowser& b, ViewerContext& v, int start, bool slideShow) {
  WalkPictures(b.count, start, slideShow, [&](int entry, bool on) {
    v.picture.slideShowOn = on;
    // A folder keeps this outcome, so WalkPictures counts it as not loaded and moves on.
    ShowOutcome outcome{false, kViewNone, on};
    if (!EntryIsFolder(b, entry)) {
      outcome.loaded = ShowPicture(v, (b.folder + EntryName(b, entry)).c_str());
      outcome.request = v.picture.request;
      // The view can switch the show on or off, so the state is read back for WalkPictures to
      // continue with.
      outcome.slideShowOn = v.picture.slideShowOn;
    }
    // Each picture starts unturned, whatever was done to the one before.
    v.picture.rotation = 0;
    // Back in the list, the cursor stands on the last picture that was really shown.
    if (outcome.loaded) b.cursor = entry;
    return outcome;
  });
  if (v.settings.fullScreen) RestoreAfterFullScreen();
  v.picture.slideShowOn = false;
  ForgetThumbnails(b);
}

void ReleaseViewerMounts() {
  for (int slot = 0; slot < 2; ++slot)
    if (PartitionInSlot(slot)[0] != '\0') UnmountPartitionSlot(slot);
}

}  // namespace

void PictureViewer(ViewerLister lister) {
  const auto browser = std::make_unique<ViewerBrowser>();
  const auto context = std::make_unique<ViewerContext>();
  ViewerBrowser& b = *browser;
  ViewerContext& v = *context;
  b.lister = lister;
  // A working copy: the timer and transition keys change only this until it is stored on the way
  // out.
  v.settings = ViewerSettingsFrom(CurrentSettings());
  v.picture.rotation = 0;
  UploadViewerIcons();
  ListFolder(b, "");
  for (;; ++b.passes) {
    if (ReadInput() != 0 && newPress != 0) {
      // One copy serves the whole chain below, which carries out at most one action per pass; Up
      // wins if Down is pressed with it.
      const uint32_t pressed = newPress;
      const int rows = RowsPerPage(b);
      std::string left;
      if (pressed & kButtonUp) --b.cursor;
      else if (pressed & kButtonDown) ++b.cursor;
      else if (pressed & kButtonLeft) b.cursor -= rows - 1;
      else if (pressed & kButtonRight) {
        const int from = b.cursor;
        // Clamped here already because the loop below uses the cursor as its bound. From 0 with 4
        // rows and 10 entries it goes to 3; entries 1 and 2 are loaded here and entry 3 when its
        // row is drawn.
        b.cursor = std::min(b.cursor + rows - 1, std::max(0, b.count - 1));
        // The thumbnails passed on the way are loaded one by one, as the list moves.
        if (b.mode == kThumbnailMode)
          for (int i = from + 1; i < b.cursor; ++i) EnsureThumbnail(b, i);
      }
      else if (pressed & kButtonTriangle) {
        if (!b.folder.empty()) {
          // ParentFolder fills left, and ListFolder then puts the cursor on the entry of that
          // name.
          b.folder = ParentFolder(b.folder, &left);
          ListFolder(b, left);
        }
      } else if (pressed & kButtonSquare) {
        b.mode = b.mode == kTextMode ? kThumbnailMode : kTextMode;
        // The page need not be reset too: KeepCursorInside pulls first down to the cursor.
        if (b.mode == kThumbnailMode) b.cursor = 0;
        ForgetThumbnails(b);
      } else if (pressed & kButtonR1) {
        v.settings.slideSeconds = std::min(kMaxBrowserSlideSeconds, v.settings.slideSeconds + 1);
      } else if (pressed & kButtonL1) {
        v.settings.slideSeconds = std::max(1, v.settings.slideSeconds - 1);
      } else if (pressed & kButtonR2) {
        const char* chosen = PathPadScreen(b.folder.c_str());
        // On null the folder, list and cursor stay as they were.
        if (chosen != nullptr) {
          char folder[kPathSize];
          PathPadFolder(chosen, folder);
          b.folder = folder;
          ListFolder(b, "");
        }
      } else if (pressed & kButtonL2) {
        // Steps downwards; from kTransitionOff or below it wraps round to kTransitionZoomFade.
        v.settings.transition = v.settings.transition <= kTransitionOff ? kTransitionZoomFade : v.settings.transition - 1;
      } else if ((pressed & OkButton()) && b.count > 0) {
        // A copy, since ListFolder overwrites the entries. The count test above keeps the index
        // valid in an empty list.
        const std::string name = EntryName(b, b.cursor);
        if (EntryIsFolder(b, b.cursor)) {
          if (name == "..") {
            b.folder = ParentFolder(b.folder, &left);
            ListFolder(b, left);
          } else {
            b.folder = ChildFolder(b.folder, name);
            ListFolder(b, "");
          }
        } else {
          ShowEntries(b, v, b.cursor, false);
        }
      } else if (pressed & kButtonSelect) {
        break;
      } else if ((pressed & kButtonStart) && !b.folder.empty()) {
        // The show starts at entry 0 wherever the cursor is; folders such as ".." are passed over.
        ShowEntries(b, v, 0, true);
      }
      // Any press restarts the moving name from its beginning.
      b.passes = 0;
    }
    // Must come before drawing, as Up, Down and Left change the cursor unchecked.
    KeepCursorInside(b);
    // rfind with position 0 matches only at the start, so this tests for the prefix "cdfs".
    if (CurrentSettings().Init_CDVD_Check && b.folder.rfind("cdfs", 0) == 0) CDVD_Stop();
    DrawBrowser(b, v.settings);
    PresentScreen();
  }
  ReleaseViewerMounts();
  // Reached only through Select, the one way out of the loop.
  StoreViewerSettings(v.settings, CurrentSettings());
}
