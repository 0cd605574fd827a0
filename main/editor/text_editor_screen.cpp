/*
 * Runs the editor's main loop and carries out its menu choices. Each pass reads the pad and, if
 * enabled, one USB key, turns them into an action, opens the menu or tries to leave, lays out the
 * current document, and draws only when needed before presenting a frame. The documents live in a
 * session owned by TextEditorScreen, which running_editor can see only while the loop runs.
 */
#include "main/editor/text_editor_screen.h"

#include <memory>

#include "main/browser/dialogs/dialogs.h"
#include "main/config/settings.h"
#include "main/display/screen.h"
#include "main/display/screen_template.h"
#include "main/display/ui_strings.h"
#include "main/editor/editor_draw.h"
#include "main/editor/editor_keys.h"
#include "main/editor/editor_layout.h"
#include "main/editor/editor_menu.h"
#include "main/editor/running_editor.h"
#include "main/platform/libkbd.h"
#include "main/startup/input.h"

namespace {

constexpr int kBlinkRedrawPasses = 16;
constexpr int kMenuOpensOnPass = 3;  // the fourth pass, when no window is in use

int HighestWindowInUse(const EditorSession& e) {
  for (int i = kEditorWindowCount - 1; i >= 0; --i)
    if (e.windows[i].inUse) return i;
  return -1;
}

int FirstFreeWindow(const EditorSession& e) {
  for (int i = 0; i < kEditorWindowCount; ++i)
    if (!e.windows[i].inUse) return i;
  return -1;
}

// A negative window, from a cancelled list or a search that found none, leaves the state as it is.
// With no document left, currentWindow therefore still names a free slot and CurrentDocument gives
// null.
void MakeCurrent(EditorSession& e, int window) {
  if (window < 0) return;
  e.state.currentWindow = window;
  ResetEditorStateFor(e);
}

// New and Open take the first free window; a failure goes back to the last document.
void StartDocument(EditorSession& e, bool (*start)(EditorSession&, int)) {
  // With all ten windows in use the choice does nothing; past this check FirstFreeWindow can't
  // return -1.
  if (CountWindowsInUse(e) >= kEditorWindowCount) return;
  const int window = FirstFreeWindow(e);
  e.state.currentWindow = window;
  if (start(e, window))
    e.state.cursor = 0;
  else
    MakeCurrent(e, HighestWindowInUse(e));
  e.state.windowsInUse = CountWindowsInUse(e);
}

// One USB key: a byte, or 256 + the code behind an escape byte.
int ReadEditorKey() {
  char c = 0;
  if (PS2KbdRead(&c) == 0) return 0;
  // The casts keep bytes from 128 up positive where char is signed. An escape byte followed by 1
  // gives 256 + 1 = 257; one with nothing behind it gives 256 + 27 = 283.
  if (static_cast<unsigned char>(c) != 27) return static_cast<unsigned char>(c);
  char d = 0;
  return kEscapedKey + (PS2KbdRead(&d) != 0 ? static_cast<unsigned char>(d) : 27);
}

}  // namespace

bool RunEditorMenuItem(EditorSession& e, int item) {
  const int current = e.state.currentWindow;
  switch (item) {
    case kMenuNew:
      StartDocument(e, NewDocument);
      break;
    case kMenuOpen:
      ShowMessage(UiString(260));  // "Select A File For Editing"
      ShowMessage(UiString(260));
      StartDocument(e, OpenDocument);
      break;
    case kMenuClose:
      if (e.windows[current].saved || AskYesNo(UiString(261)) == 1) {  // "Close Without Saving ?"
        CloseDocument(e, current);
        MakeCurrent(e, HighestWindowInUse(e));
      }
      e.state.windowsInUse = CountWindowsInUse(e);
      break;
    case kMenuSave:
      SaveDocument(e, current);
      break;
    case kMenuSaveAs:
      SaveDocumentAs(e, current);
      break;
    case kMenuWindows:
      MakeCurrent(e, WindowList(e));
      break;
    case kMenuExit:
      return true;
    default:
      break;
  }
  return false;
}

bool LeaveEditor(EditorSession& e) {
  ShowMessage(UiString(258));  // "Exiting Editor..."
  // The question comes before the first close, so declining leaves each document open.
  if (HoldsUnsavedDocument(e) && AskYesNo(UiString(259)) != 1) return false;  // "Exit Without Saving ?"
  for (int i = 0; i < kEditorWindowCount; ++i)
    if (e.windows[i].inUse) CloseDocument(e, i);
  e.state.clipboard.clear();
  e.state.clipboard.shrink_to_fit();
  e.state.clipboardKind = kClipboardEmpty;
  e.state.marking = false;
  return true;
}

void TextEditorScreen() {
  const auto session = std::make_unique<EditorSession>();
  EditorSession& e = *session;
  StartEditorSession(e);
  // The front end asks about unsaved text while the screen runs; the screen may also be
  // left by the end of the run, so the guard forgets the session whichever way it goes.
  SetRunningEditor(&e);
  // Declared after session, so it is destroyed first: the pointer is cleared before the session is
  // freed.
  struct Forget {
    ~Forget() { SetRunningEditor(nullptr); }
  } forget;
  const bool keyboard = CurrentSettings().USBKBD_USED != 0;
  int redraw = 2;
  for (int pass = 0;; ++pass) {
    EditorAction action = kEditorStay;
    bool input = false;
    if (ReadPads() != 0 && newPress != 0) {
      input = true;
      action = HandleEditorButtons(CurrentDocument(e), e.state, newPress, OkButton(), CancelButton());
    }
    if (keyboard && action == kEditorStay) {
      const int key = ReadEditorKey();
      if (key != 0) {
        input = true;
        action = HandleEditorKey(CurrentDocument(e), e.state, key);
      }
    }
    // pass equals 3 only once, so a menu cancelled here doesn't reopen by itself.
    if (action == kEditorStay && pass == kMenuOpensOnPass && CountWindowsInUse(e) == 0)
      action = kEditorMenu;
    if (action == kEditorMenu) {
      input = true;
      if (RunEditorMenuItem(e, EditorMenu(e))) action = kEditorLeave;
    }
    // Taken after the menu has returned, so a request made while it is open waits until then; it
    // overrides whatever action the pass chose.
    const bool quitAsked = TakeEditorQuitRequest();
    if (quitAsked) action = kEditorLeave;
    if (action == kEditorLeave) {
      const bool left = LeaveEditor(e);
      if (quitAsked) AnswerEditorQuit(left);
      if (left) return;
      input = true;
    }
    // CurrentDocument is asked again because the menu may have closed or switched the window.
    // Layout comes before drawing so the frame shows the new cursor and scroll position.
    if (CurrentDocument(e) != nullptr) LayoutText(*CurrentDocument(e), e.state);
    // Edits set blinkCounter to 0, which also passes this test. From a count of 16 the screen is
    // drawn on two passes, then only presented until 32 unless input arrives.
    if (input || e.state.blinkCounter % kBlinkRedrawPasses == 0) redraw = 2;
    ++e.state.blinkCounter;
    if (redraw > 0) {
      char help[256];
      EditorHelpLine(e, keyboard, help, sizeof help);
      DrawEditorScreen(e, help);
      --redraw;
    }
    PresentScreen();
  }
}
